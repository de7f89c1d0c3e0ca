// The online service's configuration: the servers of each kind (routers,
// chat servers, NAT servers) that "PX.ini" lists. `CPXConfig` downloads the
// file from the service-init address ("pxinit.php" on the configuration web
// host, over https with the host's certificate checked) into the network
// folder; `ReadServiceConfiguration` reads it. The "ConnectURL" setting
// replaces the built-in address; when that gives an incomplete list the
// built-in address is tried once more.
//
// Runs on the router-connect thread: nothing here touches the user
// interface, and the caller hands every input in.
#pragma once

#include <cstdint>
#include <string>

#include "online/front/web_reply.h"
#include "online/front/web_transport.h"

namespace qv {

// The most the download keeps of one reply.
inline constexpr std::size_t kPxIniLimit = 32000;
inline constexpr char kPxIniName[] = "PX.ini";

// One server as the connection keeps it: a dotted address text and ports.
struct ServiceServer {
  char address[128] = {};
  std::int32_t port = 0;
  std::int32_t launcherPort = 0;
};

struct ServiceServers {
  ServiceServer routers[kMaxServersOfKind];
  ServiceServer chatServers[kMaxServersOfKind];
  ServiceServer natServers[kMaxServersOfKind];
  int routerCount = 0;
  int chatCount = 0;
  int natCount = 0;
  void Clear() { *this = ServiceServers{}; }
};

class CPXConfig {
 public:
  CPXConfig() = default;
  virtual ~CPXConfig() = default;
  // Stores the reply to url in path (written whole or not at all; a file
  // that was there stays when the download fails); the reason on failure.
  bool Download(const std::string& url, const std::string& path, int option);
  const std::string& Error() const { return error_; }
  void SetTransportOptions(const WebTransportOptions& options) { options_ = options; }

 private:
  std::string path_;
  int option_ = 0;
  WebTransportOptions options_;
  std::string error_;
};

// What reading the configuration needs.
struct ServiceConfigInputs {
  std::string builtInAddress;  // with "user=%s" and "dp=%s"
  std::string connectUrl;      // the setting; empty for none
  std::string nickname;
  std::string gameIdentifier;
  std::string folder;  // where "PX.ini" is kept
  WebTransportOptions transport;
  // The settings file whose [service] section may pin the router's key and
  // override the service constants; empty for the built ones.
  std::string iniFile;
};

// Resolves a host name or dotted text into dotted text; "0.0.0.0" when it
// does not resolve.
std::string DottedAddress(const std::string& host);

// Fills servers from the file in the folder after downloading it; true when
// at least one router is listed (with the setting: every kind, else the
// built-in address is read instead). Keeps a list that already has routers.
bool ReadServiceConfiguration(const ServiceConfigInputs& inputs, bool useOverride,
                              ServiceServers& servers, std::string* error = nullptr);
// The lists of a file's text into servers; false when the text is refused.
bool LoadServiceServers(const std::string& text, ServiceServers& servers, std::string& error);

}  // namespace qv
