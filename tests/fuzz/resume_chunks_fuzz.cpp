// The resume messages' chunks as peers send them, and the stored resumable
// game as the user folder holds it. The first byte picks the reader: even,
// the bytes are the texts of up to four chunks separated by zero bytes,
// each read as a resume text and fed to the assembler, and a joined text is
// read as a request; odd, the bytes are the stored game's file. What reads
// must stay within its bounds, and a stored game writes back to itself.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_entry.h"
#include "online/front/chess_message_rules.h"
#include "online/resumable_game.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text = FuzzText(data + 1, size - 1);
  if (data[0] & 1) {
    const auto game = qv::ReadResumableGame(text);
    if (!game) return 0;
    FuzzCheck(game->moves.size() <= qv::kMaxResumeMoves);
    FuzzCheck(game->sessionText.size() <= qv::kMaxStoredSessionText);
    const auto again = qv::ReadResumableGame(qv::WriteResumableGame(*game));
    FuzzCheck(again && *again == *game);
    const qv::ResumeMerge merge = qv::ReconcileResumeMoves(game->moves, again->moves);
    FuzzCheck(merge.ok && merge.moves.size() == game->moves.size());
    return 0;
  }
  qv::ResumeChunkAssembler assembler;
  qv::MessageSenderContext context;
  context.senderKnown = true;
  context.senderIsStoredOpponent = true;
  std::size_t start = 0;
  for (int chunk = 0; chunk < 4 && start <= text.size(); ++chunk) {
    std::size_t stop = text.find('\0', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view piece = text.substr(start, stop - start);
    start = stop + 1;
    std::vector<std::uint8_t> payload(piece.begin(), piece.end());
    payload.push_back(0);
    qv::ResumeText resume;
    if (qv::DecodeResumeText(payload.data(), static_cast<int>(payload.size()), context, resume) !=
        qv::MessageVerdict::kAccepted)
      continue;
    const auto joined = assembler.Accept(resume);
    if (!joined) continue;
    FuzzCheck(joined->size() <= qv::kResumeChunkText * qv::kResumeChunkSlots);
    qv::ResumeRequest request;
    if (qv::ParseResumeRequest(*joined, request)) {
      for (const std::string& out : qv::SplitResumeText(request.sessionText))
        FuzzCheck(out.size() <= qv::kResumeChunkText + 16);
    }
  }
  return 0;
}
