[Script]
NumGames=99999999
[Game0]
White=../x
