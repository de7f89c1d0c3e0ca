// The clans' wiring into the program: the clan windows' requests through
// the web client and their questions through a Yes/No box (the players'
// presence, private chats and the clan chat come from the community
// windows, InstallCommunity). InstallClans is called once at start-up.
#pragma once

namespace qv {

void InstallClans();

}  // namespace qv
