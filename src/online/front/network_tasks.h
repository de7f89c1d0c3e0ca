// Network tasks: steps of online play that must wait for others (a room is
// created only after the last one was left, a challenge is shown only once
// the challenger's session is listed). A task has a numeric id, is created
// on demand, polled once per tick of the front until it declares itself
// done, and then deleted. Tasks find each other by id; several simply wait
// while a task of another id exists. Only the first task of an id runs: a
// duplicate stays done and goes at the next tick. Tasks never block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "online/front/network_timer.h"
#include "online/front/session_records.h"

namespace qv {

class CNetworkInterface;

enum NetworkTaskId : int {
  kTaskInitLadderSystem = 1,
  kTaskUploadMatchData = 2,
  kTaskCreateRoom = 3,
  kTaskDisconnectFromRoom = 4,
  kTaskEnterGame = 5,
  kTaskExitGame = 6,
  kTaskRelog = 7,
  kTaskUninitializeService = 8,
  kTaskChangeGameRoom = 9,
  kTaskChallengePlayer = 10,
  kTaskDisplayChallenge = 11,
  kTaskJoinRoom = 12,
  kTaskResumeGame = 13,
  kTaskChangeUser = 14,
};

// The result upload's wait for the service's answer; past it the upload
// gives up ("Time Out while leaving the game!").
inline constexpr std::uint32_t kLeaveGameMs = 60000;

class cNetworkTask {
 public:
  cNetworkTask(CNetworkInterface& front, int id) : front_(front), id_(id) {}
  virtual ~cNetworkTask() = default;
  virtual void Arm() { done_ = false; }
  virtual void Step() {}
  virtual void Finish() {}

  int Id() const { return id_; }
  bool Done() const { return done_; }
  void SetDone() { done_ = true; }

 protected:
  // Arms only the first task of this id in the list.
  void ArmIfFirst();
  bool Exists(int id) const;
  CNetworkInterface& front_;

 private:
  int id_;
  bool done_ = true;
};

class CNetworkTaskList {
 public:
  explicit CNetworkTaskList(CNetworkInterface& front) : front_(front) {}
  // Ids 1-14: the task of that id, appended and armed; null for others.
  cNetworkTask* Create(int id);
  cNetworkTask* Find(int id, int fromIndex = 0) const;
  // Steps every task not done; finishes and deletes the done ones.
  void Run();
  void DeleteAll();
  int Count() const { return static_cast<int>(tasks_.size()); }

 private:
  CNetworkInterface& front_;
  std::vector<std::unique_ptr<cNetworkTask>> tasks_;
};

// Task 10: waits until the front can play, no room is being created and the
// session the challenge names is the user's own: while he only joins or
// watches another's game, nothing goes out in its name.
class cNTChallengePlayer final : public cNetworkTask {
 public:
  explicit cNTChallengePlayer(CNetworkInterface& front) : cNetworkTask(front, 10) {}
  void Arm() override {}
  void Start(std::uint16_t playerId);
  void Step() override;
  std::int32_t PlayerId() const { return playerId_; }

 private:
  std::int32_t playerId_ = -1;
};

// Task 11: shows a challenge once its player and session are listed; gives
// up after 1000 steps.
class cNTDisplayChallenge final : public cNetworkTask {
 public:
  static constexpr int kMaxSteps = 1000;
  explicit cNTDisplayChallenge(CNetworkInterface& front) : cNetworkTask(front, 11) {}
  void Arm() override {}
  void Start(const CSessionInfo& info, std::uint16_t playerId);
  void Step() override;
  int Steps() const { return steps_; }

 private:
  std::int32_t playerId_ = -1;
  CSessionInfo info_;
  int steps_ = 0;
};

// Task 12: selects a session's row once its parameters are known.
class cNTJoinRoom final : public cNetworkTask {
 public:
  explicit cNTJoinRoom(CNetworkInterface& front);
  ~cNTJoinRoom() override;
  void Arm() override {}
  void Start(const CSessionInfo* info, bool asSpectator, bool waitForCreation);
  void Step() override;
  void Finish() override;

 private:
  class WaitTimer final : public CNetworkTimer {
   public:
    explicit WaitTimer(cNTJoinRoom& task) : task_(task) {}
    bool OnTimer() override;

   private:
    cNTJoinRoom& task_;
  };
  WaitTimer timer_{*this};
  const CSessionInfo* info_ = nullptr;
  bool asSpectator_ = false;
  bool waitForCreation_ = false;
};

// Task 2: on the online service, the upload of a rated game's result.
class cNTUploadMatchData final : public cNetworkTask {
 public:
  explicit cNTUploadMatchData(CNetworkInterface& front);
  ~cNTUploadMatchData() override;
  void Arm() override {}
  void StartUpload(int resultType, int colourFlag);
  void Step() override;
  void Finish() override;

 private:
  class LeaveGameTimer final : public CNetworkTimer {
   public:
    explicit LeaveGameTimer(cNTUploadMatchData& task) : task_(task) {}
    bool OnTimer() override;

   private:
    cNTUploadMatchData& task_;
  };
  LeaveGameTimer timer_{*this};
  bool shown_ = false;
};

}  // namespace qv
