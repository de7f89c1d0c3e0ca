/*
 * Runs the waiting steps of online play as small polled state machines. Create appends a task to
 * the list and then arms it; Run steps each armed task and erases it once it is done. A task that
 * must come after another looks for that id with Exists and returns until it is gone, so order
 * comes from the list rather than from callbacks. Tasks with a Start or StartUpload method are
 * still done after Create, so the caller has to start them before the next Run erases them. The
 * join and upload tasks also use a timer that can end them outside Step.
 */
#include "online/front/network_tasks.h"

#include "online/front/px_connection.h"

#include "online/front/network_interface.h"

namespace qv {
namespace {

// Limits only a join that waits for its room to be created; a join started without that wait
// registers no timer.
constexpr std::uint32_t kWaitRoomCreationMs = 15000;
constexpr std::int32_t kRatedGame = 0x100;
// A game counts as rated when 0x100 is set and no bit of this mask is: flags 0x100 pass, while
// 0x500 also holds 0x400 and fails.
constexpr std::int32_t kUnratedKinds = 0x3C00;

// Waits of the tasks that end or change the session: a status window or a
// redraw still pending, the controller busy online, or a result upload.
bool SessionBusy(CNetworkInterface& front) {
  INetMenuInterface* observer = front.Observer();
  if (observer != nullptr &&
      (observer->StatusWindowOpen() || observer->IsRefreshPending() || observer->OnlineFlag() != 0))
    return true;
  return front.GetTask(kTaskUploadMatchData) != nullptr;
}

// The own record the game's result changed is stored before the connection
// goes (the next log-in starts from it). A store never confirmed holds a
// task no longer than the result upload's own time-out.
class StoreWait {
 public:
  // The clock starts at the first call that finds a store pending and is not restarted, so later
  // stores share the same limit. First seen at 5000, a store holds the task up to 64999 and lets
  // it go at 65000.
  bool Holds(CNetworkInterface& front) {
    const CNetworkConnection* connection = front.Connection();
    if (connection == nullptr || !connection->RecordStorePending()) return false;
    const std::uint32_t now = front.Timers().Now();
    if (!waiting_) {
      waiting_ = true;
      since_ = now;
    }
    return now - since_ < kLeaveGameMs;
  }

 private:
  bool waiting_ = false;
  std::uint32_t since_ = 0;
};

// Leaves the session while the connection is still up, then looks the connection up again, so one
// that is gone by then is skipped.
void EndSessionAndShutdown(CNetworkInterface& front) {
  front.ActiveSession().LeaveSession();
  if (front.Connection() != nullptr) front.Connection()->Shutdown();
}

// A task whose whole work is one action once nothing it waits for exists.
class cWaitingTask : public cNetworkTask {
 public:
  // The list must not hold the task's own id, or Exists would find the task itself and Act would
  // never run. For the same reason two tasks must not wait for each other.
  cWaitingTask(CNetworkInterface& front, int id, std::vector<int> waitFor)
      : cNetworkTask(front, id), waitFor_(std::move(waitFor)) {}
  void Arm() override { ArmIfFirst(); }
  void Step() override {
    for (const int id : waitFor_) {
      if (Exists(id)) return;
    }
    Act();
    SetDone();
  }

 protected:
  virtual void Act() = 0;

 private:
  std::vector<int> waitFor_;
};

// Has no Step of its own: once armed it merely occupies its id until SetDone is called from
// outside. If the conditions fail it stays done and the next Run deletes it.
class cNTInitLadderSystem final : public cNetworkTask {
 public:
  explicit cNTInitLadderSystem(CNetworkInterface& front) : cNetworkTask(front, 1) {}
  void Arm() override {
    // Only a rated game hosted on the online service registers with the
    // ladder; the lobby's answer ends the task.
    const std::int32_t flags = front_.GetActiveSessionInfo().flags;
    if (front_.IsServiceMode() && (flags & kRatedGame) != 0 && (flags & kUnratedKinds) == 0 &&
        front_.IsSessionHost())
      cNetworkTask::Arm();
  }
};

class cNTCreateRoom final : public cWaitingTask {
 public:
  explicit cNTCreateRoom(CNetworkInterface& front)
      : cWaitingTask(front, kTaskCreateRoom, {kTaskDisconnectFromRoom, kTaskUploadMatchData}) {}

 protected:
  void Act() override {
    // A service shutdown is not in the wait list: if one is pending here, the room creation is
    // dropped, not delayed, and the task still ends.
    if (!Exists(kTaskUninitializeService)) front_.Command(6);
  }
};

class cNTDisconnectFromRoom final : public cNetworkTask {
 public:
  explicit cNTDisconnectFromRoom(CNetworkInterface& front)
      : cNetworkTask(front, kTaskDisconnectFromRoom) {}
  void Arm() override {
    // At a connection state of 1 or less the task stays done and is deleted without leaving
    // anything.
    if (front_.GetConnectionState() <= 1) return;
    ArmIfFirst();
    relog_ = front_.GetRoomFlag() && !Exists(kTaskChangeGameRoom);
  }
  void Step() override {
    if (Exists(kTaskUploadMatchData)) return;
    // A connection the user closed meanwhile is not made again.
    if (front_.Connection() == nullptr) {
      SetDone();
      return;
    }
    front_.Connection()->LeaveGameRoom();
    // Tested again because a room change may have been created since arming. That task starts the
    // next game itself, and a relog would shut down the connection it needs.
    if (relog_ && !Exists(kTaskChangeGameRoom)) front_.StartTask(kTaskRelog);
    SetDone();
  }

 private:
  bool relog_ = false;
};

class cNTEnterGame final : public cWaitingTask {
 public:
  explicit cNTEnterGame(CNetworkInterface& front)
      : cWaitingTask(front, kTaskEnterGame, {kTaskExitGame, kTaskUninitializeService}) {}

 protected:
  void Act() override {
    if (INetMenuInterface* observer = front_.Observer()) {
      observer->CloseDialogs(true);
      observer->SetUpSession();
    }
  }
};

class cNTExitGame final : public cNetworkTask {
 public:
  explicit cNTExitGame(CNetworkInterface& front) : cNetworkTask(front, kTaskExitGame) {}
  void Arm() override { ArmIfFirst(); }
  void Step() override {
    // The busy test comes first, so the record wait's time only starts to run once windows,
    // redraws and the result upload are over.
    if (SessionBusy(front_) || store_.Holds(front_)) return;
    EndSessionAndShutdown(front_);
    SetDone();
  }

 private:
  StoreWait store_;
};

// Works in two phases: phase 0 ends the session and shuts the connection down, phase 1 waits out a
// service shutdown and then opens the set-up again.
class cNTRelog final : public cNetworkTask {
 public:
  explicit cNTRelog(CNetworkInterface& front) : cNetworkTask(front, kTaskRelog) {}
  void Arm() override {
    ArmIfFirst();
    phase_ = 0;
  }
  void Step() override {
    // The user closed the connection (Disconnect): no log-in behind the
    // user's back.
    if (front_.Connection() == nullptr) {
      SetDone();
      return;
    }
    if (phase_ == 0) {
      // A room being created or joined takes precedence and cancels the relog, but only in this
      // phase; after the shutdown the relog goes through.
      if (Exists(kTaskCreateRoom) || Exists(kTaskJoinRoom)) {
        SetDone();
        return;
      }
      if (SessionBusy(front_) || store_.Holds(front_)) return;
      EndSessionAndShutdown(front_);
      phase_ = 1;
      // The set-up is left to a later step, which first checks again that a connection object
      // exists.
      return;
    }
    if (Exists(kTaskUninitializeService)) return;
    if (INetMenuInterface* observer = front_.Observer()) {
      observer->CloseDialogs(true);
      observer->SetUpSession();
    }
    SetDone();
  }

 private:
  int phase_ = 0;
  StoreWait store_;
};

class cNTUninitializeService final : public cWaitingTask {
 public:
  explicit cNTUninitializeService(CNetworkInterface& front)
      : cWaitingTask(front, kTaskUninitializeService, {kTaskDisconnectFromRoom, kTaskExitGame}) {}
  // Steps at once, so if neither awaited task exists the client is destroyed before Create
  // returns. The finished task still counts for Exists until the next Run. A duplicate stays done
  // and skips this step.
  void Arm() override {
    cWaitingTask::Arm();
    if (!Done()) Step();
  }

 protected:
  void Act() override {
    if (front_.Connection() != nullptr) front_.Connection()->DestroyServiceClient();
  }
};

// While this task is listed, cNTDisconnectFromRoom starts no relog, so it has to be created before
// that task takes its last step.
class cNTChangeGameRoom final : public cWaitingTask {
 public:
  explicit cNTChangeGameRoom(CNetworkInterface& front)
      : cWaitingTask(front, kTaskChangeGameRoom,
                     {kTaskExitGame, kTaskUninitializeService, kTaskDisconnectFromRoom,
                      kTaskUploadMatchData}) {}

 protected:
  void Act() override {
    if (INetMenuInterface* observer = front_.Observer()) observer->PostStartOnlineGame();
  }
};

// Phase 0 looks the opponent up by the stored names, phase 1 waits until the player can be
// reached, and phase 2 follows the sent message. Step never ends the task: if the player
// disappears it returns to phase 0, and the message is sent again once the player is back.
class cNTResumeGame final : public cNetworkTask {
 public:
  explicit cNTResumeGame(CNetworkInterface& front) : cNetworkTask(front, kTaskResumeGame) {}
  void Arm() override { ArmIfFirst(); }
  void Step() override {
    INetMenuInterface* observer = front_.Observer();
    if (observer == nullptr) return;
    if (phase_ == 0) {
      char name[31] = {};
      char address[31] = {};
      observer->StoredNames(name, sizeof name, address, sizeof address);
      playerId_ = front_.FindPlayerId(name, address);
      if (playerId_ != 0xFFFF) phase_ = 1;
      return;
    }
    CLPlayer* player = front_.GetPlayer(playerId_);
    if (player == nullptr) {
      phase_ = 0;
      return;
    }
    if (phase_ == 1) {
      if (front_.IsServiceMode() && front_.Connection() != nullptr &&
          !front_.Connection()->PlayerInChat(playerId_))
        return;
      // Replaces only the low byte and keeps the higher bits: 0x0302 becomes 0x0301.
      player->resumeMark = (player->resumeMark & ~0xFF) | 1;
      observer->SendResumeGame(playerId_, -1);
      phase_ = 2;
    }
  }

 private:
  std::uint16_t playerId_ = 0xFFFF;
  int phase_ = 0;
};

class cNTChangeUser final : public cWaitingTask {
 public:
  explicit cNTChangeUser(CNetworkInterface& front)
      : cWaitingTask(front, kTaskChangeUser, {kTaskExitGame, kTaskUninitializeService}) {}

 protected:
  void Act() override {
    if (INetMenuInterface* observer = front_.Observer()) observer->LoginAndSetUp();
  }
};

}  // namespace

// Find returns the earliest task of the id, so a finished one that Run has not yet erased also
// keeps a newer one from being armed.
void cNetworkTask::ArmIfFirst() {
  if (front_.Tasks().Find(id_) == this) done_ = false;
}

bool cNetworkTask::Exists(int id) const {
  return front_.GetTask(id) != nullptr;
}

cNetworkTask* CNetworkTaskList::Create(int id) {
  std::unique_ptr<cNetworkTask> task;
  switch (id) {
    case kTaskInitLadderSystem:
      task = std::make_unique<cNTInitLadderSystem>(front_);
      break;
    case kTaskUploadMatchData:
      task = std::make_unique<cNTUploadMatchData>(front_);
      break;
    case kTaskCreateRoom:
      task = std::make_unique<cNTCreateRoom>(front_);
      break;
    case kTaskDisconnectFromRoom:
      task = std::make_unique<cNTDisconnectFromRoom>(front_);
      break;
    case kTaskEnterGame:
      task = std::make_unique<cNTEnterGame>(front_);
      break;
    case kTaskExitGame:
      task = std::make_unique<cNTExitGame>(front_);
      break;
    case kTaskRelog:
      task = std::make_unique<cNTRelog>(front_);
      break;
    case kTaskUninitializeService:
      task = std::make_unique<cNTUninitializeService>(front_);
      break;
    case kTaskChangeGameRoom:
      task = std::make_unique<cNTChangeGameRoom>(front_);
      break;
    case kTaskChallengePlayer:
      task = std::make_unique<cNTChallengePlayer>(front_);
      break;
    case kTaskDisplayChallenge:
      task = std::make_unique<cNTDisplayChallenge>(front_);
      break;
    case kTaskJoinRoom:
      task = std::make_unique<cNTJoinRoom>(front_);
      break;
    case kTaskResumeGame:
      task = std::make_unique<cNTResumeGame>(front_);
      break;
    case kTaskChangeUser:
      task = std::make_unique<cNTChangeUser>(front_);
      break;
    default:
      return nullptr;
  }
  cNetworkTask* raw = task.get();
  // The task must be in the list before Arm, because ArmIfFirst looks it up there and would
  // otherwise leave it done. The list owns it, so the returned pointer is valid only until the
  // task is erased.
  tasks_.push_back(std::move(task));
  raw->Arm();
  return raw;
}

// A negative fromIndex counts as 0, and one past the end finds nothing.
cNetworkTask* CNetworkTaskList::Find(int id, int fromIndex) const {
  for (std::size_t i = fromIndex < 0 ? 0 : static_cast<std::size_t>(fromIndex); i < tasks_.size();
       ++i) {
    if (tasks_[i]->Id() == id) return tasks_[i].get();
  }
  return nullptr;
}

// Uses an index because a step may append tasks, as the room-leaving task does with a relog, and
// so move the vector's storage; the new task is then reached in the same pass. Steps must not
// remove entries. After an erase the index stays, since the next task has moved into that place.
void CNetworkTaskList::Run() {
  std::size_t i = 0;
  while (i < tasks_.size()) {
    cNetworkTask* task = tasks_[i].get();
    if (!task->Done()) task->Step();
    if (task->Done()) {
      task->Finish();
      tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Finish is not called here; tasks that hold a timer unregister it in their destructors.
void CNetworkTaskList::DeleteAll() {
  while (!tasks_.empty())
    tasks_.pop_back();
}

// Calls the base Arm because the override is empty, which keeps Create from arming the task before
// a player is known. There is no first-of-its-id check, so several challenges can wait side by
// side.
void cNTChallengePlayer::Start(std::uint16_t playerId) {
  playerId_ = playerId;
  cNetworkTask::Arm();
}

// A player who is no longer listed ends the task; the other unmet conditions only postpone it to
// the next step.
void cNTChallengePlayer::Step() {
  if (front_.GetPlayer(static_cast<std::uint16_t>(playerId_)) == nullptr) {
    SetDone();
    return;
  }
  if (Exists(kTaskCreateRoom) || !front_.IsReadyForOnlinePlay()) return;
  if (front_.GetInGameState() != 0 && !front_.IsSessionHost()) return;
  if (front_.IsServiceMode() && front_.Connection() != nullptr &&
      !front_.Connection()->PlayerInChat(static_cast<std::uint16_t>(playerId_)))
    return;
  if (INetMenuInterface* observer = front_.Observer())
    observer->SendChallenge(static_cast<std::uint16_t>(playerId_));
  SetDone();
}

// Keeps its own session record, so the caller's may go afterwards. Step uses only the uid from it.
void cNTDisplayChallenge::Start(const CSessionInfo& info, std::uint16_t playerId) {
  info_ = CSessionInfo(info.flags);
  info_.uid = info.uid;
  info_.eventId = info.eventId;
  info_.time1 = info.time1;
  info_.time2 = info.time2;
  playerId_ = playerId;
  steps_ = 0;
  cNetworkTask::Arm();
}

void cNTDisplayChallenge::Step() {
  // Counted before the look-up: step 1000 still tries and step 1001 gives up.
  if (++steps_ > kMaxSteps) {
    SetDone();
    return;
  }
  const bool playerListed = front_.GetPlayer(static_cast<std::uint16_t>(playerId_)) != nullptr;
  // The invitation describes the listed session, not what the challenger
  // claims of it.
  const CSessionInfo* listed = front_.GetSessionInfoByUid(info_.uid);
  if (playerListed && listed != nullptr && front_.IsSessionReachable(info_.uid)) {
    if (INetMenuInterface* observer = front_.Observer())
      observer->ShowInvitation(*listed, static_cast<std::uint16_t>(playerId_));
    SetDone();
    return;
  }
  // On the online service the first step decides: a challenge that cannot be shown at once is
  // dropped. The step limit therefore matters only outside that mode.
  if (front_.IsServiceMode()) SetDone();
}

cNTJoinRoom::cNTJoinRoom(CNetworkInterface& front) : cNetworkTask(front, kTaskJoinRoom) {
  timer_.Init(true, kWaitRoomCreationMs);
}

// Needed for DeleteAll, which does not call Finish; otherwise the timer, a member of this object,
// would stay registered after its deletion.
cNTJoinRoom::~cNTJoinRoom() {
  Finish();
}

// Stores the pointer itself, so info must outlive the task. Without waitForCreation an unreachable
// session leaves the task done, and the next Run deletes it.
void cNTJoinRoom::Start(const CSessionInfo* info, bool asSpectator, bool waitForCreation) {
  if (front_.Tasks().Find(kTaskJoinRoom) != this || info == nullptr) return;
  info_ = info;
  asSpectator_ = asSpectator;
  waitForCreation_ = waitForCreation;
  if (waitForCreation) {
    front_.AddTimer(&timer_);
  } else if (!front_.IsSessionReachable(info->uid)) {
    return;
  }
  cNetworkTask::Arm();
}

void cNTJoinRoom::Step() {
  // Two ways lead into a resumed game's session (this side's own resume and
  // the host's invitation back), and either may come second. Joining again
  // while already in that session, or on the way into it, would drop the
  // connection for a new one: whatever the first had been told meanwhile,
  // the game's start among it, would be lost, and the host would play on
  // with the abandoned connection.
  const bool inSession =
      front_.GetInGameState() != 0 || front_.PendingCommand() == 7 || front_.PendingCommand() == 11;
  if (inSession && front_.GetActiveSessionInfo().uid == info_->uid) {
    SetDone();
    return;
  }
  // Unknown parameters are normal while the room is still being created, and the timer bounds that
  // wait; otherwise the session is gone and the join ends.
  if (front_.GetSessionParamsByUid(info_->uid) == nullptr) {
    if (!waitForCreation_) SetDone();
    return;
  }
  if (!front_.IsSessionReachable(info_->uid)) return;
  // Set before the row is selected, and again at each attempt, since the task stays until
  // SelectSessionRow answers true.
  front_.SetSpectator(asSpectator_);
  INetMenuInterface* observer = front_.Observer();
  if (observer != nullptr && observer->SelectSessionRow(*info_, asSpectator_)) SetDone();
}

void cNTJoinRoom::Finish() {
  if (timer_.Registered()) front_.RemoveTimer(timer_.Handle());
}

bool cNTJoinRoom::WaitTimer::OnTimer() {
  task_.SetDone();
  if (INetMenuInterface* observer = task_.front_.Observer()) observer->OnGameFinished();
  // The timer need not be removed here: the task is done now, and Finish takes the timer out at
  // the next Run.
  return false;
}

cNTUploadMatchData::cNTUploadMatchData(CNetworkInterface& front)
    : cNetworkTask(front, kTaskUploadMatchData) {
  timer_.Init(true, kLeaveGameMs);
}

cNTUploadMatchData::~cNTUploadMatchData() {
  Finish();
}

void cNTUploadMatchData::StartUpload(int resultType, int colourFlag) {
  const std::int32_t flags = front_.GetActiveSessionInfo().flags;
  if ((flags & kRatedGame) == 0 || (flags & kUnratedKinds) != 0 || front_.IsSpectator()) return;
  if (resultType < 0 || resultType > 2) return;  // no report for other results
  // Armed before the report is sent, because arming afterwards would undo a SetDone made
  // meanwhile. On success the task stays in the list, holding back those that wait for it.
  cNetworkTask::Arm();
  front_.AddTimer(&timer_);
  CPXConnection* service = CurrentServiceConnection();
  if (service == nullptr || !service->SendMatchReport(resultType, colourFlag)) {
    if (INetMenuInterface* observer = front_.Observer()) {
      observer->SetStatus(91, 10);
      observer->RequestRefresh(true);
    }
    SetDone();
  }
}

// Shows the progress status once and does not end the task. A failed start is already done, so Run
// skips this step and status 91 is not replaced by 93.
void cNTUploadMatchData::Step() {
  if (shown_) return;
  shown_ = true;
  if (INetMenuInterface* observer = front_.Observer()) {
    observer->SetStatus(93, 10);
    observer->RequestRefresh(true);
  }
}

void cNTUploadMatchData::Finish() {
  if (timer_.Registered()) front_.RemoveTimer(timer_.Handle());
}

bool cNTUploadMatchData::LeaveGameTimer::OnTimer() {
  // The upload may have ended since the last Run; no time-out is shown then.
  if (!task_.Done()) {
    if (INetMenuInterface* observer = task_.front_.Observer()) {
      observer->SetStatus(92, 10);
      observer->RequestRefresh(true);
    }
    task_.SetDone();
  }
  return false;
}

}  // namespace qv
