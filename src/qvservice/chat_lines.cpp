/*
 * Turns a chat client's byte stream into text lines and back, and computes the log-in answer.
 * Received bytes go through Append into buffer_; TakeLines deciphers each whole frame into
 * partial_ and cuts the complete lines from there, and ParseHostChatLine splits one line into
 * words. Frame goes the other way, one line at a time. HostChatAnswer shares nothing with the
 * framer but the service constants.
 */
#include "qvservice/chat_lines.h"

#include <cstdio>

#include "online/service/service_constants.h"

namespace qv {

bool ParseHostChatLine(const std::string& text, HostChatLine& line) {
  line = HostChatLine();
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  // A leading ':' word is a prefix and is dropped, so ":x JOIN #a" gives the command JOIN and the
  // parameter "#a"; a prefix with nothing after it is refused.
  if (text[at] == ':') {
    at = text.find(' ', at);
    if (at == std::string::npos) return false;
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) return false;
  }
  std::size_t end = text.find(' ', at);
  line.command = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  while (end != std::string::npos && line.params.size() < 15) {
    at = text.find_first_not_of(' ', end);
    if (at == std::string::npos) break;
    if (text[at] == ':') {
      line.params.push_back(text.substr(at + 1));
      break;
    }
    end = text.find(' ', at);
    line.params.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return !line.command.empty();
}

HostChatFramer::HostChatFramer() {
  const auto& key = ActiveServiceConstants().chatKey;
  cipher_ = PxCipher::Create(kPxBlowfish, key.data(), key.size());
}

bool HostChatFramer::Append(const std::uint8_t* bytes, std::size_t size) {
  // The size is tested first so that the subtraction cannot wrap. With 16000 bytes held, 384 more
  // are taken and 385 are refused whole.
  if (size > kHostChatInputLimit || buffer_.size() > kHostChatInputLimit - size) return false;
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

bool HostChatFramer::TakeLines(std::vector<std::string>& lines) {
  if (!cipher_) return false;
  std::size_t at = 0;
  while (buffer_.size() - at > 2) {
    const std::size_t length = static_cast<std::size_t>(buffer_[at]) << 8 | buffer_[at + 1];
    if (buffer_.size() - at - 2 < length) break;
    int plainLength = 0;
    // The call without an output buffer only asks for the plain size; the second one deciphers.
    cipher_->Decrypt(buffer_.data() + at + 2, static_cast<int>(length), nullptr, plainLength);
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(plainLength > 0 ? plainLength : 1));
    if (length == 0 || plainLength <= 0 ||
        !cipher_->Decrypt(buffer_.data() + at + 2, static_cast<int>(length), plain.data(),
                          plainLength))
      return false;
    at += 2 + length;
    // Frames need not end where lines do: the text gathers here until its CRLF arrives, even in a
    // later frame.
    partial_.append(reinterpret_cast<const char*>(plain.data()),
                    static_cast<std::size_t>(plainLength));
    for (std::size_t end; (end = partial_.find("\r\n")) != std::string::npos;) {
      if (end > kHostChatLineLimit) return false;
      lines.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 2);
    }
    // One above the limit leaves room for a full line of 510 and a CR whose LF is still to come.
    if (partial_.size() > kHostChatLineLimit + 1) return false;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool HostChatFramer::Frame(const std::string& line, std::vector<std::uint8_t>& out) {
  if (!cipher_ || line.size() > kHostChatLineLimit) return false;
  const std::string text = line + "\r\n";
  const auto* src = reinterpret_cast<const std::uint8_t*>(text.data());
  int size = 0;
  cipher_->Encrypt(src, static_cast<int>(text.size()), nullptr, size);
  if (size <= 0 || size > 8190) return false;
  std::vector<std::uint8_t> sealed(static_cast<std::size_t>(size));
  if (!cipher_->Encrypt(src, static_cast<int>(text.size()), sealed.data(), size)) return false;
  // High byte first, as TakeLines reads it: a size of 520 goes out as 2 and 8.
  out.push_back(static_cast<std::uint8_t>(size >> 8));
  out.push_back(static_cast<std::uint8_t>(size));
  out.insert(out.end(), sealed.begin(), sealed.begin() + size);
  return true;
}

std::string HostChatAnswer(const std::string& nick, const std::string& user,
                           std::uint32_t challenge) {
  static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  char number[9];
  std::snprintf(number, sizeof number, "%08x", challenge);
  std::string text = nick + user + number;
  if (text.size() > 255) text.resize(255);
  const auto& constants = ActiveServiceConstants();
  const std::string& a = constants.loginKeyA;
  const std::string& b = constants.loginKeyB;
  std::string answer;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned t = static_cast<unsigned char>(text[i]);
    // Each key repeats at its own length, and an empty one changes nothing. A combined value of 65
    // picks symbol 3, 'D'.
    const unsigned ka = a.empty() ? 0 : static_cast<unsigned char>(a[i % a.size()]);
    const unsigned kb = b.empty() ? 0 : static_cast<unsigned char>(b[i % b.size()]);
    answer += kSymbols[(t ^ ka ^ kb) % 62];
  }
  return answer;
}

}  // namespace qv
