#include "online/front/session.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "online/front/network_message.h"

namespace qv {

std::int32_t CSessionPlayerList::Compare(const void* a, const void* b) const {
  return strcasecmp(static_cast<const SessionPlayerEntry*>(a)->name,
                    static_cast<const SessionPlayerEntry*>(b)->name);
}

bool CSessionPlayerList::Match(const void* item, std::intptr_t key) const {
  return strcasecmp(static_cast<const SessionPlayerEntry*>(item)->name,
                    reinterpret_cast<const char*>(key)) == 0;
}

CSession::CSession() {
  params.Clear();
  std::strcpy(params.name, " ");
  std::strcpy(params.creator, " ");
  std::strcpy(params.address1, " ");
  std::strcpy(params.password, " ");
}

std::int32_t CSessionList::Compare(const void* a, const void* b) const {
  return strcasecmp(static_cast<const CSession*>(a)->params.name,
                    static_cast<const CSession*>(b)->params.name);
}

bool CSessionList::Match(const void* item, std::intptr_t key) const {
  return static_cast<const CSession*>(item)->params.id == static_cast<std::int32_t>(key);
}

void CSessionList::AddSession(std::unique_ptr<CSession> session) {
  if (session == nullptr) return;
  AddSorted(session.release());
}

CSession* CSessionList::FindByUid(std::int32_t uid) const {
  for (Node* n = Head(); n != nullptr; n = n->next) {
    auto* session = static_cast<CSession*>(n->item);
    if (session->info.uid == uid) return session;
  }
  return nullptr;
}

std::int32_t CSessionList::FindSessionOfPlayer(const char* name) const {
  for (Node* n = Head(); n != nullptr; n = n->next) {
    auto* session = static_cast<CSession*>(n->item);
    if (session->players.Find(name) != nullptr) return session->params.id;
  }
  return -1;
}

std::int32_t CPlayerList::KeepItem(void* item, std::intptr_t command, std::intptr_t out) {
  auto* player = static_cast<CPlayer*>(item);
  switch (command) {
    case kAllReady:
      if (player->ready == 0) *reinterpret_cast<int*>(out) = 0;
      break;
    case kAllSynchronised:
      if (player->synchronised == 0) *reinterpret_cast<int*>(out) = 0;
      break;
    case kClearAll:
      player->ready = 0;
      player->synchronised = 0;
      player->moveReceiver = nullptr;
      break;
    case kClearSync:
    case kClearSyncAlso:
      player->synchronised = 0;
      break;
    case kSendStartTime:
      if (player->synchronised != 0) {
        player->ready = 1;
        CSynchFinishedMessage message;
        message.SetStartTime(static_cast<std::uint32_t>(out));
        message.Init(player->id);
        message.Send(false);
      }
      break;
    case kMarkSynchronised:
      if (player->synchronised != 0 && player->ready == 0) player->ready = 1;
      break;
    default:
      break;
  }
  return 1;
}

CPlayer* CPlayerList::AddPlayer(std::uint16_t id, const char* name, const char* text1,
                                const char* text2) {
  auto* player = new CPlayer;
  player->id = id;
  std::snprintf(player->name, sizeof player->name, "%s", name != nullptr ? name : "");
  std::snprintf(player->text1, sizeof player->text1, "%s", text1 != nullptr ? text1 : "");
  std::snprintf(player->text2, sizeof player->text2, "%s", text2 != nullptr ? text2 : "");
  AddSorted(player);
  return player;
}

bool CPlayerList::AllReady() {
  int all = 1;
  RemoveIf(kAllReady, reinterpret_cast<std::intptr_t>(&all));
  return all != 0;
}

bool CPlayerList::AllSynchronised() {
  int all = 1;
  RemoveIf(kAllSynchronised, reinterpret_cast<std::intptr_t>(&all));
  return all != 0;
}

}  // namespace qv
