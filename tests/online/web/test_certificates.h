// Test certificates made with the openssl program: a private authority that
// signs a certificate for an address (127.0.0.1 unless given), and a second
// authority that signed nothing the peers use.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qv::test {

struct TestCertificates {
  std::string caFile;       // the authority that signed the host's certificate
  std::string otherCaFile;  // another authority
  std::string certFile;
  std::string keyFile;
  bool ok = false;
};

inline TestCertificates MakeTestCertificates(const std::filesystem::path& folder,
                                             const std::string& address = "127.0.0.1") {
  std::filesystem::create_directories(folder);
  const std::string d = folder.string();
  const std::string quiet = " >/dev/null 2>&1";
  TestCertificates c;
  c.caFile = d + "/ca.pem";
  c.otherCaFile = d + "/other-ca.pem";
  c.certFile = d + "/host.pem";
  c.keyFile = d + "/host.key";
  const std::string ext = d + "/host.ext";
  const std::string commands[] = {
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test-ca -keyout " + d +
          "/ca.key -out " + c.caFile,
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test-ca -keyout " + d +
          "/other-ca.key -out " + c.otherCaFile,
      "openssl req -newkey rsa:2048 -nodes -subj /CN=" + address + " -keyout " + c.keyFile +
          " -out " + d + "/host.csr",
      "openssl x509 -req -days 2 -in " + d + "/host.csr -CA " + c.caFile + " -CAkey " + d +
          "/ca.key -CAcreateserial -extfile " + ext + " -out " + c.certFile,
  };
  std::ofstream(ext) << "subjectAltName=IP:" << address << ",DNS:localhost\n";
  for (const std::string& command : commands)
    if (std::system((command + quiet).c_str()) != 0) return c;
  c.ok = true;
  return c;
}

}  // namespace qv::test
