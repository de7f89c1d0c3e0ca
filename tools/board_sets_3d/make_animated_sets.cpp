// Writes two small animated sets from generated modelled sets: their
// boards, squares, frames, letters, markers and shadows as they are, and
// figures rebuilt as puppets with moving parts:
//   "<Pawn>B" ... "<King>W" (kind 2; "<PawnB>" ... "<KingW>" in kind 3)
//                the figure, carrying
//     "<Body>"   the turned figure, whose upper vertices sway (vertex track
//                with a mask),
//     "<Head>"   a ball that nods (transform track),
//     "<Blade>"  a blade shown only while fighting (visibility track);
// the hand "<Mouse0>" and "<Mouse1>" (a palm with a "<Finger>"), and "<Env>"
// with one spark emitter "<pSparks>". Stored animations, per figure kind K
// (Pawn, Rook, ...): "K_Idle" (sway, nod), "K_Fight" (blade shown, a thrust,
// events 1 and 2 on "!Event1!") and "K_Fade" (the body fading out); for the
// hand: "Hand_Tap". Version 3 scenes, written as
//   build/release/tools/make_animated_sets data [ffmpeg]
// which reads data/DAT/A0_Oakwood.dat and data/DAT/A4_Cartoon.dat and writes
//   C0_Puppets.dat      kind 2 on the Oakwood board;
//   D4_Marionettes.dat  kind 3, cel-shaded, on the Cartoon board (a kind 3
//                       set's black figures have script sections of their
//                       own);
// for each its figure and hand scripts (DAT/SCP/<name>.scp,
// DAT/SCP/Mouse/<name>.scp), its win and draw tones (DAT/SND/<name>/Win.wav,
// Draw.wav), its background music (DAT/SND/<name>/Backg.mp3, a generated
// tune that ffmpeg encodes), its BACKG_VOL in DAT/SND/Snd.ini and its preview
// (DAT/BMP/<name>.bmp, the modelled set's for now).
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/scene_file.h"
#include "platform/profile_ini.h"
#include "render3d/controller.h"
#include "set_meshes.h"

namespace fs = std::filesystem;
using qv::SceneObject;
using qv::r3d::TrackKeys;

namespace {

constexpr const char* kKinds[6] = {"Pawn", "Rook", "Knight", "Bishop", "Queen", "King"};
constexpr float kPi = 3.1415925f;

bool ReadFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

SceneObject Part(const std::string& name, std::int32_t parent, const qv::sets3d::Mesh& mesh,
                 std::uint32_t colour) {
  SceneObject o;
  o.name = name;
  o.parent = parent;
  o.materials = {qv::SceneMaterial{colour, {}, 0}};
  qv::sets3d::PutMesh(mesh, 0, o);
  qv::sets3d::FitBounds(o);
  return o;
}

// A ball for the heads, standing on y = 0.
qv::sets3d::Mesh Ball(float radius) {
  std::vector<qv::sets3d::Vec2> profile{{0, 0}};
  qv::sets3d::AppendArc(profile, {0, radius}, radius, -90, 90, 8);
  return qv::sets3d::Lathe(profile, 12);
}

qv::r3d::TransformKey Pose(float time, float y, float turn, float z = 0) {
  qv::r3d::TransformKey k;
  k.time = time;
  k.position = {0, y, z};
  k.rotation = {std::sin(turn / 2), 0, 0, std::cos(turn / 2)};  // about x
  return k;
}

struct Animation {
  qv::r3d::AnimationBlock block;
  std::vector<qv::SceneController> controllers;
  void Add(const std::string& track, const TrackKeys& keys) {
    const std::uint64_t id = controllers.size() + 1;
    block.tracks.push_back({id, track});
    controllers.push_back({id, keys.kind, qv::r3d::EncodeTrackKeys(keys)});
  }
  qv::SceneAnimation Stored() const { return {qv::r3d::WriteAnimationBlock(block), controllers}; }
};

// The body's sway: the vertices above half its height lean along z.
TrackKeys Sway(const SceneObject& body) {
  TrackKeys keys;
  keys.kind = qv::r3d::kVertexTrack;
  const auto& positions = body.geometry.positions;
  const float top = body.boundsMax[1];
  keys.vertexMask.assign((positions.size() + 7) / 8, 0);
  std::vector<std::uint32_t> moved;
  for (std::uint32_t v = 0; v < positions.size(); ++v)
    if (positions[v][1] > top / 2) {
      keys.vertexMask[v / 8] |= static_cast<std::uint8_t>(1u << (v % 8));
      moved.push_back(v);
    }
  keys.vertexCount = static_cast<std::uint32_t>(moved.size());
  for (int step = 0; step <= 4; ++step) {
    qv::r3d::VertexKey key;
    key.time = 0.5f * static_cast<float>(step);
    const float lean = (step % 2 == 1 ? (step == 1 ? 0.12f : -0.12f) : 0.0f);
    for (std::uint32_t v : moved) {
      const auto& p = positions[v];
      const float h = (p[1] - top / 2) / (top / 2);
      key.positions.push_back({p[0], p[1], p[2] + lean * h * top});
    }
    keys.vertices.push_back(std::move(key));
  }
  return keys;
}

// The figure script: every kind idles, walks its moves square by square
// with its idle sway, strikes with its blade (the strike's first event
// fells the victim) and fades when it dies; the kings speak and close the
// game. With ownBlack the black figures get sections of their own (as a
// kind 3 set needs), else they play the white ones.
std::string FigureScript(bool ownBlack) {
  std::string text = "# The figure script, written by make_animated_sets.\n";
  for (int entry = 0; entry < (ownBlack ? 12 : 6); ++entry) {
    const int kind = entry % 6;
    const std::string k = kKinds[kind];
    std::string section = k;
    for (char& c : section)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text += "[" + section + (entry < 6 ? "_W" : "_B") + "]\n{\n";
    text += "IDLE: " + k + "Rest (1)\n{\n" + k + "_Idle\n}\n";
    text += "MOVE: " + k + "Walk\n{\n" + k + "_Idle (2), TRN_TC (0, 0)\n}\n";
    text += "ATTACK: " + k + "Strike\n{\n" + k + "_Fight, TRN_TC (0, 0), " + k + "Fall\n}\n";
    text += "DEATH: " + k + "Fall\n{\n" + k + "_Fade\n}\n";
    text += "SELECT: " + k + "Look\n{\n" + k + "_Idle (2)\n}\n";
    text += "HAPPY: " + k + "Cheer\n{\n" + k + "_Idle (3)\n}\n";
    text += "SAD: " + k + "Mourn\n{\n" + k + "_Idle (0.5)\n}\n";
    text += "END: eWin" + k + "\n{\n" + k + "_Idle (2)\n}\n";
    text += "END: eLose" + k + "\n{\n" + k + "_Idle (0.5)\n}\n";
    text += "END: eDraw" + k + "\n{\n" + k + "_Idle\n}\n";
    if (kind == 5) {
      text += "SPEECH: sLose" + k + "\n{\n" + k + "_Idle (0.5)\n}\n";
      text += "SPEECH: sDraw" + k + "\n{\n" + k + "_Idle\n}\n";
    }
    text += "}\n";
  }
  return text;
}

// The hand's script: it taps for every gesture and idles now and then.
std::string HandScript() {
  std::string text = "# The hand script, written by make_animated_sets.\n";
  for (const char* type : {"IDLE", "TAUNT", "CLICK", "SELECT", "MOVE_OK", "MOVE_FAIL", "ATTACK",
                           "PICK", "WORK_MOVE", "WORK_ROTATE", "WORK_ZOOM", "WAIT"})
    text += std::string(type) + "\n{\nHand_Tap\n}\n";
  return text;
}

constexpr int kRate = 22050;

// 16-bit mono PCM samples as a wave file.
std::string WavFile(const std::string& samples) {
  std::string out;
  const auto put32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto put16 = [&out](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  put32(static_cast<std::uint32_t>(36 + samples.size()));
  out += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  out += "data";
  put32(static_cast<std::uint32_t>(samples.size()));
  return out + samples;
}

void PutSample(std::string& samples, float value) {
  const auto v = static_cast<std::int16_t>(std::clamp(value, -32000.0f, 32000.0f));
  samples.push_back(static_cast<char>(v & 0xFF));
  samples.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// A short tone as a wave file: the notes in turn, each fading out.
std::string Tone(const std::vector<float>& notes, float noteSeconds) {
  const auto perNote = static_cast<std::uint32_t>(noteSeconds * kRate);
  std::string samples;
  for (float hz : notes)
    for (std::uint32_t i = 0; i < perNote; ++i) {
      const float t = static_cast<float>(i) / kRate;
      const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(perNote);
      PutSample(samples, 9000.0f * fade * std::sin(2 * kPi * hz * t));
    }
  return WavFile(samples);
}

// The background music: a quiet tune that loops without a seam, a plucked
// melody over a soft drone, each bar's notes from `melody` (0 rests).
std::string Tune(const std::vector<float>& melody, float beatSeconds, float drone) {
  const auto perBeat = static_cast<std::uint32_t>(beatSeconds * kRate);
  std::string samples;
  std::uint32_t n = 0;
  for (float hz : melody)
    for (std::uint32_t i = 0; i < perBeat; ++i, ++n) {
      const float t = static_cast<float>(i) / kRate;
      const float whole = static_cast<float>(n) / kRate;
      // Each note dies away and is faded out over its beat's last 20 ms.
      const float release = std::min(1.0f, static_cast<float>(perBeat - i) / (0.02f * kRate));
      const float pluck = hz > 0
                              ? release * std::exp(-4.0f * t) *
                                    (std::sin(2 * kPi * hz * t) + 0.3f * std::sin(4 * kPi * hz * t))
                              : 0.0f;
      // The drone's period divides the tune's length, so the loop is seamless.
      const float hum = 0.25f * std::sin(2 * kPi * drone * whole);
      PutSample(samples, 5000.0f * (pluck + hum));
    }
  return WavFile(samples);
}

// What distinguishes the two sets.
struct SetPlan {
  const char* base;   // the modelled set it is made from
  const char* file;   // the pack written
  const char* name;   // display name
  bool bracketNames;  // kind 3
  float volume;       // BACKG_VOL
  std::vector<float> melody;
  float beatSeconds;
  float drone;
};

// Encodes the wave file as MP3 with ffmpeg (arguments as a list, no shell).
bool EncodeMp3(const std::string& ffmpeg, const fs::path& wav, const fs::path& mp3) {
  QProcess encoder;
  encoder.setProcessChannelMode(QProcess::ForwardedChannels);
  encoder.start(
      QString::fromStdString(ffmpeg),
      {"-loglevel",     "error", "-y",      "-i",        QString::fromStdString(wav.string()),
       "-map_metadata", "-1",    "-fflags", "+bitexact", "-flags:a",
       "+bitexact",     "-ac",   "1",       "-ar",       "22050",
       "-b:a",          "32k",   "-f",      "mp3",       QString::fromStdString(mp3.string())});
  return encoder.waitForFinished(120000) && encoder.exitStatus() == QProcess::NormalExit &&
         encoder.exitCode() == 0;
}

int MakeSet(const fs::path& dat, const SetPlan& plan, const std::string& ffmpeg) {
  std::string bytes;
  qv::SceneFile base;
  std::string error;
  if (!ReadFile(dat / plan.base, bytes) || !qv::ReadSceneFile(bytes, base, &error)) {
    std::fprintf(stderr, "cannot read the modelled set %s: %s\n", plan.base, error.c_str());
    return 1;
  }
  const SceneObject* field = base.Find("Field");
  if (field == nullptr) {
    std::fprintf(stderr, "the modelled set has no board\n");
    return 1;
  }
  // The pack's unit against the meshes' (a square kSquareSide wide).
  const float unit = (field->boundsMax[0] - field->boundsMin[0]) / 8 / qv::sets3d::kSquareSide;
  const auto scaled = [unit](qv::sets3d::Mesh mesh) {
    for (auto& p : mesh.positions)
      for (float& c : p)
        c *= unit;
    return mesh;
  };
  qv::SceneFile scene;
  scene.version = qv::kSceneVersionAnimated;
  scene.cameras = {{"Cam", {0, 40, -55}, {0, 0, 0}, 0.8f, 1, 1000}};
  // The modelled set's objects first, in their order (parents keep their
  // indexes); the figures' meshes move into their "<Body>".
  std::vector<std::int32_t> figureAt(12, -1);
  for (const SceneObject& o : base.objects) {
    SceneObject copy = o;
    for (int i = 0; i < 12; ++i)
      if (o.name == qv::kSceneObjectNames[i]) {
        copy.name = qv::SetObjectName(i, true, plan.bracketNames);
        copy.geometry = {};
        copy.materials.resize(1);
        copy.boundsMin = copy.boundsMax = {};
        figureAt[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(scene.objects.size());
      }
    scene.objects.push_back(std::move(copy));
  }
  for (int i = 0; i < 12; ++i)
    if (figureAt[static_cast<std::size_t>(i)] < 0) {
      std::fprintf(stderr, "the modelled set lacks %s\n", qv::kSceneObjectNames[i]);
      return 1;
    }

  std::vector<Animation> animations;
  for (int i = 0; i < 12; ++i) {
    const std::int32_t figure = figureAt[static_cast<std::size_t>(i)];
    const SceneObject& model = *base.Find(qv::kSceneObjectNames[i]);
    const std::uint32_t colour = model.materials.empty() ? 0xC0C0C0FFu : model.materials[0].colour;
    SceneObject body = model;
    body.name = "<Body>";
    body.parent = figure;
    body.position = {};
    const float top = body.boundsMax[1];
    scene.objects.push_back(body);
    scene.objects.push_back(Part("<Head>", figure, Ball(top * 0.12f), colour));
    scene.objects.back().position = {0, top, 0};
    SceneObject blade =
        Part("<Blade>", figure, scaled(qv::sets3d::Box({0.45f, 0, -0.05f}, {0.55f, 1, 0.05f})),
             0xD0D8E0FF);
    blade.position = {0, top * 0.4f, 0};
    blade.visible = false;
    scene.objects.push_back(blade);
    // One set of animations per kind: both colours share them.
    if (i % 2 == 1) continue;
    const std::string kind = kKinds[i / 2];

    Animation idle;
    idle.block.name = kind + "_Idle";
    idle.Add("Body", Sway(body));
    TrackKeys nod;
    nod.kind = qv::r3d::kTransformTrack;
    nod.transforms = {Pose(0, top, 0), Pose(1, top, 0.3f), Pose(2, top, 0)};
    idle.Add("Head", nod);
    animations.push_back(idle);

    Animation fight;
    fight.block.name = kind + "_Fight";
    TrackKeys shown;
    shown.kind = qv::r3d::kVisibilityTrack;
    shown.steps = {{0, 1}, {1.5f, 0}};
    fight.Add("Blade", shown);
    TrackKeys thrust;
    thrust.kind = qv::r3d::kTransformTrack;
    const float rise = top * 0.4f;
    thrust.transforms = {Pose(0, rise, 0), Pose(0.5f, rise, -kPi / 6, 0.4f * unit),
                         Pose(1, rise, 0), Pose(1.5f, rise, 0)};
    fight.Add("Blade", thrust);
    TrackKeys events;
    events.kind = qv::r3d::kValueTrack;
    events.steps = {{0.5f, 1}, {1.5f, 2}};
    fight.Add("!Event1!", events);
    animations.push_back(fight);

    Animation fade;
    fade.block.name = kind + "_Fade";
    TrackKeys opacity;
    opacity.kind = qv::r3d::kOpacityTrack;
    opacity.scalars = {{0, 1}, {1, 0}};
    fade.Add("Body", opacity);
    animations.push_back(fade);
  }

  // The hand: a palm with a finger that taps. It hangs in the camera's frame
  // two units before the eye (x right, y up, z away), the finger's tip on
  // the pointer, the palm below it facing the viewer; a hand unit of 0.05
  // makes it about a twelfth of the view's height.
  constexpr float kHandUnit = 0.05f;
  const auto handScaled = [](qv::sets3d::Mesh mesh) {
    for (auto& p : mesh.positions)
      for (float& c : p)
        c *= kHandUnit;
    return mesh;
  };
  const float knuckle = -1.2f * kHandUnit;
  for (const char* name : {"<Mouse0>", "<Mouse1>"}) {
    const auto hand = static_cast<std::int32_t>(scene.objects.size());
    scene.objects.push_back(
        Part(name, -1, handScaled(qv::sets3d::Box({-0.6f, -2.6f, -0.2f}, {0.6f, -1.2f, 0.2f})),
             0xF0C8A0FF));
    scene.objects.push_back(
        Part("<Finger>", hand,
             handScaled(qv::sets3d::Box({-0.12f, 0, -0.12f}, {0.12f, 1.2f, 0.12f})), 0xF0C8A0FF));
    scene.objects.back().position = {0, knuckle, 0};
  }
  Animation tap;
  tap.block.name = "Hand_Tap";
  TrackKeys bend;
  bend.kind = qv::r3d::kTransformTrack;
  bend.transforms = {Pose(0, knuckle, 0), Pose(0.2f, knuckle, 0.6f), Pose(0.4f, knuckle, 0)};
  tap.Add("Finger", bend);
  animations.push_back(tap);

  const auto env = static_cast<std::int32_t>(scene.objects.size());
  scene.objects.push_back(
      Part("<Env>", -1, qv::sets3d::Box({0, 0, 0}, {0.01f, 0.01f, 0.01f}), 0x00000000));
  SceneObject sparks =
      Part("<pSparks>", env, qv::sets3d::Box({0, 0, 0}, {0.01f, 0.01f, 0.01f}), 0xFFD040FF);
  sparks.position = {field->boundsMax[0], field->boundsMax[1], field->boundsMax[2]};
  qv::r3d::ParticleGenerator emitter;
  emitter.rate = 12;
  emitter.life = 1.2f;
  sparks.instances = {{"ParticleGenerator", emitter.GetData()}};
  scene.objects.push_back(sparks);

  for (const Animation& a : animations)
    scene.animations.push_back(a.Stored());
  const std::string missing = qv::MissingAnimatedSceneParts(scene, plan.bracketNames);
  const std::string out = qv::WriteSceneFile(scene);
  if (!missing.empty() || out.empty()) {
    std::fprintf(stderr, "the animated set does not hold together: %s\n",
                 missing.empty() ? "limits broken" : missing.c_str());
    return 1;
  }
  // The scripts, the win and draw sounds and the music beside the pack.
  const std::string name = plan.name;
  std::error_code made;
  fs::create_directories(dat / "SCP" / "Mouse", made);
  fs::create_directories(dat / "SND" / name, made);
  const fs::path tune = dat / "SND" / name / "Backg.wav";
  const bool written =
      WriteFile(dat / plan.file, out) &&
      WriteFile(dat / "SCP" / (name + ".scp"), FigureScript(plan.bracketNames)) &&
      WriteFile(dat / "SCP" / "Mouse" / (name + ".scp"), HandScript()) &&
      WriteFile(dat / "SND" / name / "Win.wav", Tone({523.25f, 659.25f, 783.99f}, 0.25f)) &&
      WriteFile(dat / "SND" / name / "Draw.wav", Tone({440, 440}, 0.3f)) &&
      WriteFile(tune, Tune(plan.melody, plan.beatSeconds, plan.drone));
  const bool encoded = written && EncodeMp3(ffmpeg, tune, dat / "SND" / name / "Backg.mp3");
  fs::remove(tune, made);
  if (!encoded) {
    std::fprintf(stderr, "the music of %s was not made (is ffmpeg installed?)\n", plan.name);
    return 1;
  }
  char volume[16];
  std::snprintf(volume, sizeof volume, "%.2f", static_cast<double>(plan.volume));
  if (!qv::WriteProfileString((dat / "SND" / "Snd.ini").string(), name, "BACKG_VOL", volume))
    return 1;
  // The chooser's preview: the puppets stand on the modelled set's board, so
  // its preview serves until one of their own is drawn.
  std::string baseName = fs::path(plan.base).stem().string();
  baseName = baseName.substr(baseName.find('_') + 1);
  std::string preview;
  if (!ReadFile(dat / "BMP" / (baseName + ".bmp"), preview) ||
      !WriteFile(dat / "BMP" / (name + ".bmp"), preview))
    return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_animated_sets <data folder> [ffmpeg]\n");
    return 2;
  }
  const fs::path dat = fs::path(argv[1]) / "DAT";
  const std::string ffmpeg = argc > 2 ? argv[2] : "ffmpeg";
  // Two short tunes: A minor over a low A for the puppets, C major over a
  // low C for the marionettes; each drone runs whole periods over the tune.
  const SetPlan plans[] = {
      {"A0_Oakwood.dat",
       "C0_Puppets.dat",
       "Puppets",
       false,
       0.6f,
       {440, 523.25f, 659.25f, 523.25f, 587.33f, 0, 493.88f, 0, 440, 659.25f, 587.33f, 523.25f,
        493.88f, 523.25f, 440, 0},
       0.4f,
       110},
      {"A4_Cartoon.dat",
       "D4_Marionettes.dat",
       "Marionettes",
       true,
       0.5f,
       {523.25f, 659.25f, 783.99f, 659.25f, 698.46f, 880, 783.99f, 0, 659.25f, 587.33f, 523.25f,
        587.33f, 659.25f, 0, 523.25f, 0},
       0.3f,
       130.625f},
  };
  for (const SetPlan& plan : plans)
    if (const int failed = MakeSet(dat, plan, ffmpeg)) return failed;
  return 0;
}
