// Stand-ins for the animation control and the 3D board that the figure and
// hand controllers play through: tracks the test starts and ends by hand,
// event words the test sets, and a board that records what it is asked.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "anim3d/figure_anim_control.h"
#include "anim3d/figure_anim_script.h"
#include "render3d/math3d.h"

namespace qv::test {

// Nothing here advances by itself. A test stores animations in a FakePlayer, and a Rig parses
// script text and attaches one sAnimFigureControl per figure to a player of its own and to the one
// FakeBoard they share. What the controls then ask for lands in public members that the test reads
// back. Board queries answer from maps keyed by object address; Rig::Add fills the index and
// control maps, while squares and templates stay unknown until the test enters them.
struct FakeTrack : AnimTrack {
  bool running = false;
  float time = 0;
  float length = 1;
  bool Running() const override { return running; }
  float Time() const override { return time; }
  float Length() const override { return length; }
  // The track has played past its end by overshoot seconds.
  void End(float overshoot = 0) {
    // Time is not clamped to the length: with length 1, End(0.25f) leaves Time() at 1.25, so the
    // caller can work out the 0.25 seconds left over.
    running = false;
    time = length + overshoot;
  }
};

struct FakePlayer : AnimPlayer {
  // The stored animations: name -> track names (events included).
  std::map<std::string, std::vector<std::string>> stored;
  std::map<std::string, std::unique_ptr<FakeTrack>> tracks;
  // EventValue hands out addresses of these words. Map nodes stay put when others are added, so a
  // pointer holds until its own entry is erased.
  std::map<std::string, std::int32_t> events;
  std::map<std::string, std::vector<AnimTrackLink>> links;
  std::vector<std::pair<std::string, float>> started;
  int stops = 0;

  void Store(const std::string& name, float length = 1, std::vector<std::string> names = {}) {
    stored[name] = std::move(names);
    // Storing a name again destroys its old track, so pointers got earlier from Track or
    // CurrentTrack must not be used after that.
    auto track = std::make_unique<FakeTrack>();
    track->length = length;
    tracks[name] = std::move(track);
  }
  FakeTrack& Track(const std::string& name) { return *tracks.at(name); }
  void StartAnimation(const std::string& name, std::uint32_t, float speed) override {
    // Logged before the lookup, so started also lists requests for names that were never stored.
    // The play flags are not recorded.
    started.emplace_back(name, speed);
    if (stored.count(name) == 0) return;
    FakeTrack& t = *tracks[name];
    t.running = true;
    t.time = 0;
    // Names such as "!Hit!" get a word; the size test keeps a lone "!" from matching as both front
    // and back. try_emplace leaves an existing word alone, so a replay does not set it back to 0.
    for (const std::string& event : stored[name])
      if (event.size() > 1 && event.front() == '!' && event.back() == '!')
        events.try_emplace(event, 0);
  }
  void StopAllAnimations() override {
    ++stops;
    for (auto& [name, t] : tracks)
      t->running = false;
  }
  AnimTrack* CurrentTrack(const std::string& name) override {
    const auto it = tracks.find(name);
    // A stored animation has its track here even before it was started; Running() is then false.
    return it != tracks.end() && stored.count(name) != 0 ? it->second.get() : nullptr;
  }
  std::int32_t* EventValue(const std::string& name) override {
    const auto it = events.find(name);
    return it != events.end() ? &it->second : nullptr;
  }
  std::vector<std::string> StoredTrackNames(const std::string& name) override {
    const auto it = stored.find(name);
    return it != stored.end() ? it->second : std::vector<std::string>{};
  }
  std::vector<AnimTrackLink> Links(const std::string& name) override {
    const auto it = links.find(name);
    return it != links.end() ? it->second : std::vector<AnimTrackLink>{};
  }
  // Time does not change the event words, so a test that needs an event writes into events itself.
  void StepEvents(float) override {}
};

struct FakeBoard : AnimBoard {
  std::map<const r3d::Object*, int> indexOf;
  std::map<const r3d::Object*, sAnimFigureControl*> controls;
  std::map<const r3d::Object*, int> squareOf;
  std::map<int, r3d::Object*> templates;
  bool abort = false;
  bool redraw = false;
  int pieceSounds = 2;
  std::vector<std::pair<std::string, float>> opacity;
  std::vector<int> shakes;
  std::vector<std::array<int, 3>> squareEffects;
  std::vector<std::array<float, 6>> lightFades;
  int faceAll = 0;
  std::vector<float> advanced;
  int refreshed = 0;
  int restored = 0;
  std::set<std::string> emitters;  // names of "<p" objects with a generator
  std::vector<std::string> bursts, restarts, flushed;
  std::vector<std::pair<std::string, float>> played;
  std::set<std::int32_t> playing;
  std::vector<std::int32_t> stopped;
  std::int32_t nextHandle = 100;
  MissingAnimationLog missingLog;
  std::vector<std::string> missing;

  int FigureIndexOf(const r3d::Object& figure) const override {
    const auto it = indexOf.find(&figure);
    return it != indexOf.end() ? it->second : -1;
  }
  sAnimFigureControl* FigureControlOf(const r3d::Object& figure) const override {
    const auto it = controls.find(&figure);
    return it != controls.end() ? it->second : nullptr;
  }
  r3d::Object* FigureTemplate(int index) const override {
    const auto it = templates.find(index);
    return it != templates.end() ? it->second : nullptr;
  }
  float SquareSize() const override { return 3; }
  r3d::Vec3 SquareCentre(int file, int rank) const override {
    // The factor 3 must agree with SquareSize. The board is centred on the origin: file 4, rank 0
    // gives x = 0.5 * 3 = 1.5 and z = -3.5 * 3 = -10.5.
    return {(static_cast<float>(file) - 3.5f) * 3, 0, (static_cast<float>(rank) - 3.5f) * 3};
  }
  int SquareOfFigure(const r3d::Object* figure) const override {
    const auto it = squareOf.find(figure);
    return it != squareOf.end() ? it->second : -1;
  }
  bool AbortRequested() const override { return abort; }
  void SetObjectOpacity(r3d::Object& o, float alpha, bool) override {
    opacity.emplace_back(o.Name(), alpha);
  }
  void StartCameraShake(int kind) override { shakes.push_back(kind); }
  void StartSquareEffect(int kind, int square, int direction) override {
    squareEffects.push_back({kind, square, direction});
  }
  void StartLightFade(const std::array<float, 6>& p) override { lightFades.push_back(p); }
  void FaceAllFigures() override { ++faceAll; }
  std::string SetName() const override { return "Set"; }
  std::string DataFolder() const override { return "/data"; }
  void SetRedrawPending() override { redraw = true; }
  void AdvanceObject(r3d::Object&, float seconds) override { advanced.push_back(seconds); }
  void RefreshGeometry(r3d::Object&) override { ++refreshed; }
  void RestoreRestGeometry(r3d::Object&, const r3d::Object*) override { ++restored; }
  bool IsEmitter(const r3d::Object& o) const override { return emitters.count(o.Name()) != 0; }
  void FlushEmitter(r3d::Object& o) override { flushed.push_back(o.Name()); }
  void BurstEmitters(r3d::Object& o, const r3d::Object* except) override {
    // Only the object itself is compared with except, and its children are not visited, so one
    // call adds at most one name.
    if (&o != except) bursts.push_back(o.Name());
  }
  void RestartEmitter(r3d::Object& o) override { restarts.push_back(o.Name()); }
  void MarkRedrawIfParticlesActive(const r3d::Object*) override {}
  int PieceSoundsSetting() const override { return pieceSounds; }
  std::int32_t PlaySound(const std::string& path, float volume) override {
    // Handles count up from 100 and are not reused. A sound counts as playing until StopSound, or
    // the test, takes its handle out of playing.
    played.emplace_back(path, volume);
    playing.insert(nextHandle);
    return nextHandle++;
  }
  void StopSound(std::int32_t handle) override {
    stopped.push_back(handle);
    playing.erase(handle);
  }
  bool IsSoundPlaying(std::int32_t handle) const override { return playing.count(handle) != 0; }
  void ReportMissingAnimation(const std::string& animation, const std::string& object) override {
    // An empty text from the log adds nothing, so missing can hold fewer entries than there were
    // calls.
    const std::string text = missingLog.Note(animation, object);
    if (!text.empty()) missing.push_back(text);
  }
};

// A figure object: a root with a box, and a child with a box of its own.
inline std::shared_ptr<r3d::Object> MakeFigure(const std::string& name, int extraChildren = 1) {
  auto root = std::make_shared<r3d::Object>(name);
  root->geometry = r3d::Geometry::Box({-1, 0, -1}, {1, 2, 1});
  for (int i = 0; i < extraChildren; ++i) {
    auto child = std::make_shared<r3d::Object>("<body" + std::to_string(i) + ">");
    // Narrower but taller than the root's box, 3 against 2, so a height taken from the root alone
    // differs from one that includes the child.
    child->geometry = r3d::Geometry::Box({-0.5f, 0, -0.5f}, {0.5f, 3, 0.5f});
    root->AddChild(child);
  }
  root->UpdateMatrix();
  return root;
}

// One figure on the fake board with its own animation control.
struct Rig {
  // board and script come before pieces so that they are destroyed after the controls that were
  // given pointers into them.
  FakeBoard board;
  FigureAnimScript script;
  struct Piece {
    std::shared_ptr<r3d::Object> object;
    FakePlayer player;
    sAnimFigureControl control;
  };
  // Held by pointer so that growing the vector moves no Piece: the board keeps the address of each
  // control, and callers keep the reference Add returned.
  std::vector<std::unique_ptr<Piece>> pieces;

  explicit Rig(const std::string& text) {
    const AnimScriptResult r = ParseFigureAnimScript(script, text);
    EXPECT_TRUE(r.ok) << r.message;
    // These counters live outside the Rig, so each new one starts them afresh, also for a Rig that
    // already exists.
    ResetFigureAnimCounters();
  }
  // A figure of that index standing on (file, rank), facing its side's way.
  Piece& Add(int index, int file, int rank) {
    auto piece = std::make_unique<Piece>();
    piece->object = test::MakeFigure("<F" + std::to_string(pieces.size()) + ">");
    piece->object->local.t = board.SquareCentre(file, rank);
    // Even indexes get a half turn about the y axis, which negates x and z; odd ones keep the
    // unrotated pose.
    if (index % 2 == 0) piece->object->local.r = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    piece->object->UpdateMatrix();
    board.indexOf[piece->object.get()] = index;
    board.controls[piece->object.get()] = &piece->control;
    // The board's maps are filled before this, so a lookup made while attaching would already find
    // the figure. index picks the script section and must be a valid one.
    piece->control.Attach(piece->object.get(), &script.sections[static_cast<std::size_t>(index)],
                          &board, &piece->player);
    pieces.push_back(std::move(piece));
    return *pieces.back();
  }
};

inline std::string Section(const std::string& header, const std::string& body) {
  // body must end with a newline to keep the closing brace on its own line. Anim's text does, so
  // several can be joined as one body.
  return header + "\n{\n" + body + "}\n";
}
inline std::string Anim(const std::string& type, const std::string& name,
                        const std::string& params = "") {
  // params follows the name directly and needs its own leading space: Anim("A", "B", " 2") starts
  // with "A B 2" and has the single step "Step_B".
  return type + " " + name + params + "\n{\nStep_" + name + "\n}\n";
}

}  // namespace qv::test
