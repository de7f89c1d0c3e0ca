[Script]
NumGames=-5
