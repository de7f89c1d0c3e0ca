// The UDP mux layer: one UDP socket (port 17110 while the network thread
// runs) carrying any number of logical channels, each named by the peer's IP,
// its UDP port and a 16-bit channel number. Datagram channels
// (`COverUDPMuxLayerSocket`) pass single datagrams; stream channels
// (`CTCPOverUDPMuxLayerSocket`) give an ordered, reliable message stream with
// an open handshake, acknowledgements, retransmission on a measured time-out,
// a 16-segment window, linger, close and an inactivity time-out. Both answer
// like sockets: -1 and a last error that is an errno code (EWOULDBLOCK,
// EMSGSIZE, ECONNREFUSED, ...). `Poll` does all the protocol work; the network
// thread (net_startup.h) calls it whenever work arrives and at least every 10 ms.
//
// Locks: the layer's socket lock (a whole poll, and every operation that
// touches two channels), then a channel's lock, then the layer's list lock;
// never in another order. Where a child of a listener and the listener are
// both locked, the child comes first. Blocking calls release their locks while
// they wait.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/inet_socket.h"
#include "net/mux_buffers.h"
#include "net/net_sync.h"
#include "net/net_timer.h"

namespace qv {

enum MuxChannelState : int {
  kMuxIdle = 0,
  kMuxConnecting = 1,
  kMuxListening = 2,
  kMuxOpening = 3,
  kMuxAccepting = 4,
  kMuxEstablished = 5,
  kMuxClosing = 6,
  kMuxClosed = 7,
};

class COverUDPMuxLayerSocket {
 public:
  static constexpr int kBufferBytes = 65536;

  COverUDPMuxLayerSocket(UdpMuxLayer& layer, int handle, const CInetMuxAddr& own);
  COverUDPMuxLayerSocket(const COverUDPMuxLayerSocket&) = delete;
  COverUDPMuxLayerSocket& operator=(const COverUDPMuxLayerSocket&) = delete;
  virtual ~COverUDPMuxLayerSocket();

  virtual int Kind() const { return kDatagramSocket; }
  virtual int Send(const void* data, int length);
  virtual int Receive(void* buffer, int size);
  virtual int SendTo(const void* data, int length, const CInetMuxAddr& address);
  virtual int ReceiveFrom(void* buffer, int size, CInetMuxAddr* senderOut);
  virtual int Shutdown(int how);
  virtual bool HasError();
  virtual bool IsWritable();
  virtual bool IsReadable();
  virtual int Close();

  // The resulting size; last error EFAULT when it differs from the request.
  int SetReceiveBufferSize(int bytes);
  void SetBlocking(bool blocking);
  void SetBroadcast(bool on);

  int Handle() const { return handle_; }
  int State() const { return state_; }
  int PreviousState() const { return previousState_; }
  int LastError() const { return lastError_; }
  const CInetMuxAddr& OwnAddress() const { return own_; }

 protected:
  friend class UdpMuxLayer;
  friend class NetSocket;
  // Called by the poll with the lock held.
  virtual void DeliverDatagram(const std::uint8_t* payload, int length, const CInetMuxAddr& sender);
  void SetState(int state);
  // Releases the lock, waits for the event, takes the lock again.
  bool WaitUnlocked(ManualEvent& event);
  // A blocking channel waits while it is established and nothing waits to be
  // read; false (ENETDOWN) when a wait failed.
  bool WaitForRecord();
  // The size in force; last error EFAULT when it is not the one asked for.
  int ResizeBuffer(MuxRecordBuffer& buffer, int bytes);

  UdpMuxLayer& layer_;
  std::atomic<int> state_{kMuxEstablished};
  int previousState_ = kMuxEstablished;
  int handle_ = 0;
  CInetMuxAddr own_;
  int lastError_ = 0;
  std::atomic<bool> released_{false};
  bool broadcast_ = false;
  bool receiveShut_ = false;
  bool sendShut_ = false;
  bool blocking_ = true;
  CritSection lock_;
  ManualEvent event_;
  MuxRecordBuffer receiveBuffer_;
};

class CTCPOverUDPMuxLayerSocket final : public COverUDPMuxLayerSocket {
 public:
  static constexpr int kWindow = 16;

  CTCPOverUDPMuxLayerSocket(UdpMuxLayer& layer, int handle, const CInetMuxAddr& own);

  int Kind() const override { return kStreamSocket; }
  int Send(const void* data, int length) override;
  int SendTo(const void* data, int length, const CInetMuxAddr& address) override;
  int ReceiveFrom(void* buffer, int size, CInetMuxAddr* senderOut) override;
  int Shutdown(int how) override;
  bool HasError() override;
  bool IsWritable() override;
  bool IsReadable() override;
  int Close() override;

  int Connect(const CInetMuxAddr* address);
  int Listen(int backlog);
  // The accepted channel's handle, or -1.
  int Accept();
  int AttachStream(const CInetMuxAddr& address);
  int SetSendBufferSize(int bytes);
  void SetLinger(int ms);
  bool SetTimeout(int ms);

  const CInetMuxAddr& PeerAddress() const { return peer_; }
  int PendingCount() const { return pendingCount_; }
  int ReadyCount() const { return readyCount_; }

 private:
  friend class UdpMuxLayer;
  int CloseLocked();
  void LeaveParent();
  void PushControl(std::uint8_t flags, std::uint32_t sequence, std::uint32_t acknowledgement);
  void SendControlNow(std::uint8_t flags, std::uint32_t acknowledgement);
  void PopAcknowledged(std::uint32_t acknowledgement);
  void TakePayload(const MuxHeader& header, const std::uint8_t* payload);
  void Deliver();
  void ForceAcknowledgement();
  void SendStep(std::uint32_t now);

  CInetMuxAddr peer_;
  int backlog_ = 32;
  int pendingCount_ = 0;
  int readyCount_ = 0;
  std::vector<int> pending_;
  std::atomic<int> parent_{-1};  // written by the poll and by Accept, which holds only the listener
  int linger_ = 1500;            // the deadline (a tick) while closing
  int timeout_ = 30000;
  ManualEvent sendEvent_;
  MuxRecordBuffer sendBuffer_;
  std::uint32_t lastAckTime_ = 0;
  std::uint32_t lastReceive_ = 0;
  std::uint32_t nextSequence_ = 100;
  MuxSegmentQueue sendQueue_;
  std::uint32_t lastAckSent_ = 0;
  std::uint32_t delivered_ = 0;  // L: the last sequence handed to the receive buffer
  MuxSegmentQueue receiveQueue_;
};

class UdpMuxLayer {
 public:
  explicit UdpMuxLayer(NetClock& clock = SteadyNetClock());
  UdpMuxLayer(const UdpMuxLayer&) = delete;
  UdpMuxLayer& operator=(const UdpMuxLayer&) = delete;
  ~UdpMuxLayer();

  // 0, or -1 when already open or the socket cannot be bound (no other port is tried).
  int Open(const CInetAddr& local);
  void Close();
  bool IsOpen() const { return open_; }
  // kind 1 stream, 2 datagram; the handle or -1.
  int OpenChannel(int kind, const CInetMuxAddr* address, bool anyNumber);
  int CloseChannel(int handle);
  // None when closed, unknown or released.
  COverUDPMuxLayerSocket* FindChannel(int handle);
  CTCPOverUDPMuxLayerSocket* FindStream(int handle);
  int SendRaw(const void* data, int length, const CInetAddr& address);
  void AddBroadcastUser(bool on);
  // 0, or -1 when the layer is closed.
  int Poll();
  // One datagram as the poll takes it from the socket: checked, then handed
  // to its channel or dropped.
  void HandleDatagram(const std::uint8_t* data, std::size_t size, const CInetAddr& from);

  // Wakes a network thread waiting in WaitForWork.
  void Wake();
  // Waits at most ms for a datagram or a wake.
  void WaitForWork(int ms);
  // A descriptor that turns readable whenever a channel's receive buffer
  // takes a message, so that an application thread can wait on it (in its
  // event loop) and read at once instead of on its next timer step; -1 when
  // none could be made. TakeArrivals clears it and returns how many messages
  // came in since it was last cleared.
  int ArrivalHandle() const { return arrivalFd_; }
  std::uint64_t TakeArrivals();

  std::uint16_t LocalPort() const { return local_.GetPort(); }
  const CInetAddr& LocalAddress() const { return local_; }
  NetClock& Clock() { return clock_; }
  int ChannelCount();

 private:
  friend class COverUDPMuxLayerSocket;
  friend class CTCPOverUDPMuxLayerSocket;
  using Channels = std::vector<COverUDPMuxLayerSocket*>;
  int OpenChannelLocked(int kind, const CInetMuxAddr* address, bool anyNumber);
  COverUDPMuxLayerSocket* FindAny(int handle);
  Channels Snapshot();
  void Destroy(COverUDPMuxLayerSocket* channel);
  int SendDatagram(const std::uint8_t* data, int length, const CInetAddr& to);
  void Dispatch(MuxHeader header, const std::uint8_t* payload, const CInetMuxAddr& sender);
  void TimeOutsAndCleanUp();
  bool BitSet(std::uint16_t number) const {
    return (numbers_[number >> 6] >> (number & 63) & 1) != 0;
  }
  void SetBit(std::uint16_t number, bool on);
  void NoteArrival();

  NetClock& clock_;
  std::atomic<bool> open_{false};
  CInetAddr local_;
  CInetSocket socket_;
  int wakeFd_ = -1;
  int arrivalFd_ = -1;
  int handleCounter_ = 0;
  std::vector<std::unique_ptr<COverUDPMuxLayerSocket>> channels_;
  std::uint64_t numbers_[1024] = {};
  std::uint16_t nextNumber_ = 1;
  int broadcastUsers_ = 0;
  CritSection socketLock_;
  CritSection listLock_;
};

// The layer registered by NetStartup, or none.
UdpMuxLayer* RegisteredMuxLayer();
void RegisterMuxLayer(UdpMuxLayer* layer);

// The socket handle the rest of the library uses: a channel of the layer that
// ran when it was made, or a plain socket when none did.
class NetSocket {
 public:
  NetSocket();
  explicit NetSocket(UdpMuxLayer* layer);
  NetSocket(const NetSocket&) = delete;
  NetSocket& operator=(const NetSocket&) = delete;
  ~NetSocket();

  bool Open(int kind, CInetMuxAddr* address, bool anyNumber);
  bool Listen(int backlog);
  bool Accept(NetSocket& newSocket);
  bool AttachStream(const CInetMuxAddr& address);
  bool Connect(const CInetMuxAddr& address);
  int Send(const void* data, int length);
  int SendTo(const void* data, int length, const CInetMuxAddr& address);
  int Receive(void* buffer, int size);
  int ReceiveFrom(void* buffer, int size, CInetMuxAddr* senderOut);
  bool Shutdown();
  void Close();
  bool SetBufferSizes(int send, int receive);
  bool SetOption(int option, int value);
  bool GetLocalAddress(CInetMuxAddr& out);
  const CInetMuxAddr* GetPeerAddress();
  bool IsConnected();
  bool IsOpen();
  bool IsReadable();
  bool IsWritable();
  bool HasError();
  int LastError();
  bool LastErrorWouldBlock() { return LastError() == EWOULDBLOCK; }

  int Handle() const { return handle_; }
  UdpMuxLayer* Layer() const { return layer_; }
  CInetSocket* OwnSocket() const { return own_.get(); }

 private:
  COverUDPMuxLayerSocket* Channel() const;
  CTCPOverUDPMuxLayerSocket* Stream() const;

  int handle_ = -1;
  UdpMuxLayer* layer_ = nullptr;
  std::unique_ptr<CInetMuxAddr> destination_;
  std::unique_ptr<CInetSocket> own_;
};

}  // namespace qv
