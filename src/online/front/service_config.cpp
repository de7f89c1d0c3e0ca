/*
 * Fetches the list of service servers, keeps it as a file and turns it into fixed arrays of dotted
 * addresses. ReadServiceConfiguration builds the request address, lets CPXConfig::Download replace
 * the file, then parses whatever is on disk, so an earlier copy serves when the download fails.
 * LoadServiceServers hands the parsed lists to FillKind, which resolves the hosts. An incomplete
 * list from the override address leads to a second pass with the built-in address.
 */
#include "online/front/service_config.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "net/inet_socket.h"
#include "online/front/web_client.h"

namespace qv {
namespace {

// Copies the kind's entries, resolving each address once.
int FillKind(const std::vector<PxServer>& from, ServiceServer (&to)[kMaxServersOfKind]) {
  int count = 0;
  for (const PxServer& server : from) {
    // Entries past kMaxServersOfKind are dropped, so the count stays within the array.
    if (count >= kMaxServersOfKind) break;
    ServiceServer& slot = to[count++];
    slot = ServiceServer{};
    CopyBounded(slot.address, DottedAddress(server.host).c_str(), sizeof slot.address);
    slot.port = server.port;
    slot.launcherPort = server.launcherPort;
  }
  return count;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str().substr(0, kPxIniLimit);
}

}  // namespace

bool CPXConfig::Download(const std::string& url, const std::string& path, int option) {
  path_ = path;
  option_ = option;
  error_.clear();
  std::string body;
  if (!FetchWebDocument(url, options_, kPxIniLimit, body, error_)) return false;
  // Written beside the file and renamed over it: a reader never sees half.
  const std::string partial = path + ".part";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(body.data(), static_cast<std::streamsize>(body.size()));
    // The flush brings a failed write to light before the rename could put a short file in place.
    if (!file.flush()) {
      error_ = "the configuration could not be written";
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return false;
    }
  }
  std::error_code renamed;
  std::filesystem::rename(partial, path, renamed);
  if (renamed) error_ = "the configuration could not be written";
  return !renamed;
}

std::string DottedAddress(const std::string& host) {
  if (IsIpText(host.c_str())) return host;
  const std::uint32_t ip = ResolveHost(host.c_str());
  char text[16] = {};
  IpToText(ip, text);
  return text;
}

bool LoadServiceServers(const std::string& text, ServiceServers& servers, std::string& error) {
  PxServerLists lists;
  if (!ParsePxIni(text, lists, error)) return false;
  servers.routerCount = FillKind(lists.routers, servers.routers);
  servers.chatCount = FillKind(lists.chatServers, servers.chatServers);
  servers.natCount = FillKind(lists.natServers, servers.natServers);
  return true;
}

bool ReadServiceConfiguration(const ServiceConfigInputs& inputs, bool useOverride,
                              ServiceServers& servers, std::string* error) {
  if (servers.routerCount != 0) return true;
  const std::string base =
      useOverride && !inputs.connectUrl.empty() ? inputs.connectUrl : inputs.builtInAddress;
  const std::string address = ServiceInitAddress(base, inputs.nickname, inputs.gameIdentifier);
  const std::string path = (std::filesystem::path(inputs.folder) / kPxIniName).string();
  CPXConfig config;
  config.SetTransportOptions(inputs.transport);
  // A failed download leaves the last file; reading decides.
  if (!config.Download(address, path, 0) && error != nullptr) *error = config.Error();
  std::string reason;
  ServiceServers read;
  if (!LoadServiceServers(ReadWhole(path), read, reason)) {
    if (error != nullptr) *error = reason;
    read.Clear();
  }
  servers = read;
  if (!useOverride || inputs.connectUrl.empty()) return servers.routerCount != 0;
  if (servers.routerCount != 0 && servers.chatCount != 0 && servers.natCount != 0) return true;
  // Without the clearing, a list with routers but no chat servers would make the second pass
  // return true on its first line. With useOverride false that pass ends before it gets here, so
  // the recursion is one level deep.
  servers.Clear();
  return ReadServiceConfiguration(inputs, false, servers, error);
}

}  // namespace qv
