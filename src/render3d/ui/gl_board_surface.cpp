/*
 * Draws the board's scene with OpenGL 3.3 inside a Qt widget. The widget prepares the device once
 * its context exists and hands it to the board for each repaint; there BeginFrame comes first,
 * then cameras, targets and draws, then EndFrame. Opaque nodes are drawn at once, while
 * translucent ones wait until RenderTransparentFaces, which several mode changes call before they
 * alter the state. Textures and meshes are uploaded on first use into caches keyed by address,
 * checked through weak references and dropped at the start of a later frame. During a frame the
 * main program and the quads' vertex array count as bound, so a method that binds others puts them
 * back.
 */
#include "render3d/ui/gl_board_surface.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QPointer>
#include <QSurfaceFormat>
#include <QWindow>
#include <algorithm>
#include <array>
#include <tuple>

#include "render3d/effects/effect_frame.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {

namespace {

// Vertex layout: position 3, normal 3, texture 2, colour 4.
constexpr int kStride = 12;

// The attribute locations must match SetVertexLayout. transform takes a point all the way to clip
// space, while model takes it only to world space, where lighting, reflections, received shadows
// and the clip plane are worked out. The normal is not normalised here, since interpolation would
// undo that; the fragment shader does it for each pixel.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in vec4 colour;
uniform mat4 transform;
uniform mat4 model;
uniform mat3 normalTransform;
uniform vec4 clipPlane;
out vec3 worldNormal;
out vec3 worldPosition;
out vec2 uv;
out vec4 vertexColour;
void main() {
  gl_Position = transform * vec4(position, 1.0);
  worldPosition = (model * vec4(position, 1.0)).xyz;
  // Used only while the clip distance is switched on.
  gl_ClipDistance[0] = dot(vec4(worldPosition, 1.0), clipPlane);
  worldNormal = normalTransform * normal;
  uv = texCoord;
  vertexColour = colour;
}
)";

// The order of the branches matters: silhouettes and cel shading return before any lighting, and
// received shadows darken the base colour before metal or glass mixes in the surroundings. Light
// has a floor of 0.35, so a point facing the sun gets 1.0 at sunStrength 1 and 0.675 at 0.5.
// shadeOnly gives the ratio of the two instead: 0.675 for that point, but 1.0 for one turned away,
// which the sun did not reach anyway. Clamping ramp lookups by half a texel keeps the repeating
// texture from blending in its opposite edge.
const char* const kFragmentShader = R"(#version 330 core
in vec3 worldNormal;
in vec3 worldPosition;
in vec2 uv;
in vec4 vertexColour;
uniform sampler2D picture;
uniform vec4 materialColour;
uniform bool lit;
uniform vec3 lightDirection;
uniform vec3 eye;
uniform int effectMode;
uniform sampler2D ramp;
uniform samplerCube environment;
uniform float reflectStrength;
uniform float glassRefraction;
uniform float glassFresnel;
uniform bool glassExactRays;
uniform bool glassReflection;
uniform vec3 glassCentre;
uniform vec4 glassIndices;
uniform bool silhouette;
uniform float sunStrength;
// The share of its light a point keeps in a shadow, for a blend that
// darkens what is already drawn there.
uniform bool shadeOnly;
uniform bool receiving;
uniform bool receivedBlob;
uniform vec4 receivedPlaneS;
uniform vec4 receivedPlaneT;
uniform sampler2D received;
out vec4 fragment;

// Glass: the view ray bent into the figure at this point and out of the
// sphere around it (air / glass, (glass / air)^2 - 1, glass / air,
// (air / glass)^2 - 1 in the indices). A root that would go imaginary is the
// ray reflected inside: it stays at 0.
vec3 GlassExit(vec3 p, vec3 n, vec3 v) {
  float c = dot(v, n);
  vec3 t = glassIndices.x * ((c - sqrt(max(c * c + glassIndices.y, 0.0))) * n - v);
  vec3 d = glassCentre - p;
  vec3 n2 = normalize(d - 2.0 * dot(d, t) * t);
  float c2 = -dot(t, n2);
  return glassIndices.z * ((c2 - sqrt(max(c2 * c2 + glassIndices.w, 0.0))) * n2 + t);
}
void main() {
  if (silhouette) {
    // A shadow picture: grey at the figure's foot, lighter towards its head.
    float g = mix(0.3, 1.0, clamp(gl_FragCoord.y / 128.0, 0.0, 1.0));
    fragment = vec4(g, g, g, 1.0);
    return;
  }
  vec4 base = materialColour * vertexColour * texture(picture, uv);
  if (effectMode == 2) {
    // Cel bands: the ramp across by how much light falls on the point, down
    // by how squarely it faces the eye (its outline at the top).
    vec3 n = normalize(worldNormal);
    vec2 at = vec2(0.5 - 0.5 * dot(n, lightDirection),
                   1.0 - max(dot(normalize(eye - worldPosition), n), 0.0));
    vec2 half_texel = 0.5 / vec2(textureSize(ramp, 0));
    fragment = vec4(base.rgb * texture(ramp, clamp(at, half_texel, 1.0 - half_texel)).rgb, base.a);
    return;
  }
  if (shadeOnly) {
    float diffuse = lit ? max(dot(normalize(worldNormal), -lightDirection), 0.0) : 0.0;
    float shade = (0.35 + 0.65 * diffuse * sunStrength) / (0.35 + 0.65 * diffuse);
    fragment = vec4(shade, shade, shade, 1.0);
    return;
  }
  if (lit) {
    float diffuse = max(dot(normalize(worldNormal), -lightDirection), 0.0);
    base.rgb *= 0.35 + 0.65 * diffuse * sunStrength;
  }
  if (receiving) {
    // Another piece's shadow, carried along the light onto this one.
    vec2 at = vec2(dot(receivedPlaneS.xyz, worldPosition) + receivedPlaneS.w,
                   dot(receivedPlaneT.xyz, worldPosition) + receivedPlaneT.w);
    if (all(greaterThanEqual(at, vec2(0.0))) && all(lessThanEqual(at, vec2(1.0)))) {
      vec4 shade = texture(received, at);
      base.rgb *= receivedBlob ? vec3(1.0 - shade.a) : shade.rgb;
    }
  }
  if (effectMode == 1) {
    // Metal: what surrounds the figure, seen in its surface.
    vec3 r = reflect(normalize(worldPosition - eye), normalize(worldNormal));
    base.rgb = mix(base.rgb, texture(environment, r).rgb, reflectStrength);
  }
  if (effectMode == 3) {
    // Glass: what lies behind, seen through the figure; at grazing angles
    // what lies before, seen in it. The ramp goes by the angle's cosine.
    vec3 n = normalize(worldNormal);
    vec3 v = normalize(eye - worldPosition);
    float c = clamp(dot(v, n), 0.0, 1.0);
    vec3 through = glassExactRays ? GlassExit(worldPosition, n, v) : -v;
    vec3 colour = mix(base.rgb, texture(environment, through).rgb, glassRefraction);
    vec2 half_texel = 0.5 / vec2(textureSize(ramp, 0));
    vec4 edge = texture(ramp, clamp(vec2(c, 0.5), half_texel, 1.0 - half_texel));
    if (glassReflection) {
      float shown = glassFresnel * (glassExactRays ? edge.a : edge.r);
      colour = mix(colour, texture(environment, reflect(-v, n)).rgb, shown);
    }
    if (glassExactRays) colour *= edge.rgb;
    base.rgb = colour;
  }
  fragment = base;
}
)";

// Screen quads drawn plainly (menus, labels, pictures): the picture tinted
// by the material's and the corners' colours, what the full program gives
// them with every effect off, without that program's cost for each pixel
// (a software renderer runs all of its branches).
const char* const kPlainQuadVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in vec4 colour;
uniform mat4 transform;
out vec2 uv;
out vec4 vertexColour;
void main() {
  gl_Position = transform * vec4(position, 1.0);
  uv = texCoord;
  vertexColour = colour;
}
)";

// The glare's blur: a picture averaged over four taps, nothing lit or
// shaded, as the board's program computes it for a blurred quad.
const char* const kBlurShader = R"(#version 330 core
in vec2 uv;
in vec4 vertexColour;
uniform sampler2D picture;
uniform vec4 materialColour;
uniform float blurTexel;
uniform float blurShift;
out vec4 fragment;
void main() {
  vec2 p = uv + vec2(blurShift * blurTexel);
  vec4 texel = 0.25 * (texture(picture, p) + texture(picture, p - vec2(blurTexel, 0.0)) +
                       texture(picture, p + vec2(0.0, blurTexel)) +
                       texture(picture, p - vec2(0.0, blurTexel)));
  fragment = materialColour * vertexColour * texel;
}
)";

// The glare's highlights: the board's program with only its highlights path.
const char* const kHighlightsShader = R"(#version 330 core
in vec3 worldNormal;
in vec3 worldPosition;
in vec2 uv;
in vec4 vertexColour;
uniform sampler2D picture;
uniform vec4 materialColour;
uniform bool lit;
uniform vec3 lightDirection;
uniform vec3 eye;
out vec4 fragment;
void main() {
  vec4 base = materialColour * vertexColour * texture(picture, uv);
  float shine = 0.0;
  if (lit) {
    vec3 n = normalize(worldNormal);
    vec3 halfway = normalize(normalize(eye - worldPosition) - lightDirection);
    shine = pow(max(dot(n, halfway), 0.0), 48.0);
  }
  fragment = vec4(clamp(base.rgb * shine * 4.0, 0.0, 1.0), 1.0);
}
)";

// A picture as it is: the glare's other passes and the plain screen quads.
const char* const kPictureShader = R"(#version 330 core
in vec2 uv;
in vec4 vertexColour;
uniform sampler2D picture;
uniform vec4 materialColour;
out vec4 fragment;
void main() {
  fragment = materialColour * vertexColour * texture(picture, uv);
}
)";

// Shared by the probe and the widget, so what ProbeOpenGL tests is what the board asks for. Core
// 3.3 goes with the shaders' version line, and mirrors and shadow volumes need the stencil bits.
QSurfaceFormat BoardFormat() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  return format;
}

// Watches a top-level window for a new native window (the switch to GL
// composing destroys the old one and makes another) and then, once the
// events under way are through, hands its tool windows to the new one.
class ToolWindowKeeper : public QObject {
 public:
  // The class has no Q_OBJECT macro, so a search by type sees a plain QObject; the name is what
  // tells the keeper apart from a top-level's other direct children.
  static constexpr const char* kName = "toolWindowKeeper";
  // The top-level is also the QObject parent, so it owns the keeper and deletes it.
  explicit ToolWindowKeeper(QWidget* top) : QObject(top), top_(top) {
    setObjectName(kName);
    top->installEventFilter(this);
  }
  // The keeper of the widget's top-level, made when it has none.
  static ToolWindowKeeper* Of(QWidget* widget) {
    QWidget* top = widget->window();
    auto* keeper =
        top->findChild<ToolWindowKeeper*>(ToolWindowKeeper::kName, Qt::FindDirectChildrenOnly);
    return keeper != nullptr ? keeper : new ToolWindowKeeper(top);
  }
  // Hands the tool windows to the top-level's native window once the events
  // under way are through.
  void RestackSoon() {
    // Several requests before the event loop comes round end in a single Restack, which spares the
    // tool windows repeated hiding and showing.
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Restack(); }, Qt::QueuedConnection);
  }

 protected:
  // Returns false so that the watched window still gets its events.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == top_ && event->type() == QEvent::WinIdChange) RestackSoon();
    return false;
  }

 private:
  void Restack() {
    // Cleared before the work starts, so a window change during the loop below can queue another
    // pass.
    queued_ = false;
    // Without a native window there is nothing to hand the tools to; the WinIdChange that comes
    // with one queues this again.
    if (top_ == nullptr || top_->windowHandle() == nullptr) return;
    QWindow* owner = top_->windowHandle();
    for (QObject* child : top_->children()) {
      auto* tool = qobject_cast<QWidget*>(child);
      // Ordinary child widgets are part of the top-level's own picture; only children that are
      // windows themselves and already have a window object need an owner.
      if (tool == nullptr || !tool->isWindow() || tool->windowHandle() == nullptr) continue;
      // The window object stays when its native window is replaced, so the
      // owner is set anew: the window system still names the old one.
      tool->windowHandle()->setTransientParent(nullptr);
      tool->windowHandle()->setTransientParent(owner);
      if (!tool->isVisible()) continue;
      // The window system learns a window's owner when the window is shown; a
      // modal dialog would leave its loop when hidden, so it is only raised.
      if (!tool->isModal()) {
        tool->hide();
        tool->show();
      }
      tool->raise();
    }
  }

  // Becomes null by itself when the widget is destroyed, which Restack checks for.
  QPointer<QWidget> top_;
  bool queued_ = false;
};

}  // namespace

// Returns its argument so that it can stand in the surface's base initialiser: the keeper is then
// watching before the OpenGL widget joins the top-level and its native window can change. Null
// passes through with no keeper made.
QWidget* KeepToolWindowsOnTop(QWidget* widget) {
  if (widget != nullptr) ToolWindowKeeper::Of(widget);
  return widget;
}

// Makes a throwaway context without a window, and on failure puts the reason into error when one
// is given. Nothing made here outlives the call.
bool ProbeOpenGL(std::string* error) {
  QOpenGLContext context;
  context.setFormat(BoardFormat());
  if (!context.create()) {
    if (error != nullptr) *error = "no OpenGL context could be made";
    return false;
  }
  const QSurfaceFormat got = context.format();
  // A driver may give another version than the one asked for, so the context's real format is
  // checked: 3.2 fails, 3.3 and 4.1 pass.
  if (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3)) {
    if (error != nullptr) *error = "OpenGL 3.3 is not available";
    return false;
  }
  QOffscreenSurface surface;
  // The surface takes the format the context really got, as the two have to be compatible for
  // makeCurrent.
  surface.setFormat(got);
  surface.create();
  if (!context.makeCurrent(&surface)) {
    if (error != nullptr) *error = "the OpenGL context cannot be used";
    return false;
  }
  context.doneCurrent();
  return true;
}

GlRenderDevice::GlRenderDevice() = default;
// The programs' type is complete here, as their deletion needs. Buffers, textures and vertex
// arrays are not freed by this: Release must run before it, with the context current.
GlRenderDevice::~GlRenderDevice() = default;

// Locations are looked up once, not by name for each draw. A name the program does not use gives
// -1, and setting that does nothing.
GlRenderDevice::Uniforms GlRenderDevice::UniformsOf(QOpenGLShaderProgram& program) {
  Uniforms u;
  u.transform = program.uniformLocation("transform");
  u.normalTransform = program.uniformLocation("normalTransform");
  u.picture = program.uniformLocation("picture");
  u.materialColour = program.uniformLocation("materialColour");
  u.lit = program.uniformLocation("lit");
  u.lightDirection = program.uniformLocation("lightDirection");
  u.model = program.uniformLocation("model");
  return u;
}

// Needs a current context. Only full success sets ready_, and the drawing methods return at once
// without it, so after a failure the device can still be called and draws nothing.
bool GlRenderDevice::Initialise(std::string* error) {
  gl_.initializeOpenGLFunctions();
  program_ = std::make_unique<QOpenGLShaderProgram>();
  if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
      !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) ||
      !program_->link()) {
    if (error != nullptr) *error = program_->log().toStdString();
    program_.reset();
    return false;
  }
  // The glare's passes have small programs of their own: the board's would
  // shade every pixel of them through all its paths.
  // Screen pictures with no effect on (menus, labels, the glare's sum) take
  // the plain quads' program, for the same reason.
  for (auto [slot, vertex, source] : {std::tuple{&blurProgram_, kVertexShader, kBlurShader},
                                      {&plainQuads_, kPlainQuadVertexShader, kPictureShader},
                                      {&highlightsProgram_, kVertexShader, kHighlightsShader}}) {
    auto& made = *slot;
    made = std::make_unique<QOpenGLShaderProgram>();
    if (!made->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !made->addShaderFromSourceCode(QOpenGLShader::Fragment, source) || !made->link()) {
      if (error != nullptr) *error = made->log().toStdString();
      // One program that fails to build takes the others with it, so the device never holds part
      // of the set.
      program_.reset();
      blurProgram_.reset();
      plainQuads_.reset();
      highlightsProgram_.reset();
      return false;
    }
    // A sampler's unit is kept in its program, so setting it once is enough; setting it needs the
    // program bound.
    made->bind();
    made->setUniformValue("picture", 0);
    made->release();
  }
  uniforms_ = UniformsOf(*program_);
  highlightsUniforms_ = UniformsOf(*highlightsProgram_);
  program_->bind();
  // Samplers start on unit 0, and OpenGL refuses a draw in which a 2D and a cube sampler share a
  // unit, even where neither is read. The ramp and the environment therefore get units of their
  // own, and BeginFrame puts the received shadow on unit 3.
  program_->setUniformValue("ramp", 1);
  program_->setUniformValue("environment", 2);
  program_->setUniformValue("effectMode", 0);
  program_->release();
  // What the piece effects may ask of this device.
  GLint units = 0;
  gl_.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  // A reference to shared settings, so these assignments are what code outside the device reads
  // when it chooses an effect.
  r3d::EffectCaps& caps = r3d::CurrentEffectCaps();
  caps.reflectionTexGen = true;
  caps.cubeMapTexEnv = caps.cubeTextures = true;
  caps.programs = true;
  caps.textureUnits = units;
  caps.stencilBits = 8;
  // The quads' buffers: four corners a quad rewritten per call, two fixed
  // triangles a quad; both grow with the largest batch.
  gl_.glGenVertexArrays(1, &vao_);
  gl_.glGenBuffers(1, &vbo_);
  gl_.glGenBuffers(1, &ibo_);
  gl_.glBindVertexArray(vao_);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Room for one quad, 4 corners of 48 bytes, in step with quadCapacity_ = 1 below. ReserveQuads
  // relies on the two agreeing.
  gl_.glBufferData(GL_ARRAY_BUFFER, 4 * kStride * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
  // The index buffer's binding is recorded in the bound vertex array, so binding vao_ later brings
  // it back.
  gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const std::uint32_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
  gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof quadIndices, quadIndices, GL_STATIC_DRAW);
  SetVertexLayout();
  gl_.glBindVertexArray(0);
  quadCapacity_ = 1;
  // Stands in wherever a material has no usable picture: the shader multiplies by 1 and the
  // material's own colour remains.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  gl_.glGenTextures(1, &white_);
  gl_.glBindTexture(GL_TEXTURE_2D, white_);
  gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  ready_ = true;
  return true;
}

// The attributes of the bound vertex array, read from the bound vertex buffer.
void GlRenderDevice::SetVertexLayout() {
  // Counted in floats: the colour starts at float 8, byte 32 of a 48 byte vertex. The order must
  // match the rows that MeshOf and UploadQuads write.
  const int offsets[4] = {0, 3, 6, 8}, sizes[4] = {3, 3, 2, 4};
  for (unsigned i = 0; i < 4; ++i) {
    gl_.glEnableVertexAttribArray(i);
    gl_.glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, kStride * sizeof(float),
                              reinterpret_cast<void*>(offsets[i] * sizeof(float)));
  }
}

// Needs the context current, since it deletes OpenGL objects. A second call, or one after a failed
// Initialise, does nothing.
void GlRenderDevice::Release() {
  if (!ready_) return;
  for (auto& [key, t] : textures_) {
    ReleaseTarget(t);
    gl_.glDeleteTextures(1, &t.id);
  }
  textures_.clear();
  for (auto& [key, mesh] : meshes_)
    FreeMesh(mesh);
  meshes_.clear();
  gl_.glDeleteTextures(1, &white_);
  gl_.glDeleteBuffers(1, &vbo_);
  gl_.glDeleteBuffers(1, &ibo_);
  gl_.glDeleteVertexArrays(1, &vao_);
  program_.reset();
  plainQuads_.reset();
  blurProgram_.reset();
  highlightsProgram_.reset();
  highlightsOnly_ = false;
  ready_ = false;
}

// Gives the OpenGL name for a flat picture, uploading it on first use or after its revision
// changed. Null, cube, empty or wrongly sized pictures give white_, so callers can bind the result
// unchecked. An upload also leaves the picture bound on the active unit.
unsigned GlRenderDevice::TextureOf(const std::shared_ptr<r3d::Texture>& texture) {
  if (!texture || texture->cube || texture->width <= 0 || texture->height <= 0) return white_;
  GlTexture& entry = textures_[texture.get()];
  // An entry whose texture died and whose address came back is made anew.
  if (entry.id != 0 && (entry.texture.lock() != texture || entry.revision != texture->revision)) {
    gl_.glDeleteTextures(1, &entry.id);
    entry.id = 0;
  }
  if (entry.id == 0) {
    // A framebuffer made for the former texture still refers to it; with that gone,
    // SetRenderTarget builds one around the new texture.
    ReleaseTarget(entry);
    gl_.glGenTextures(1, &entry.id);
    gl_.glBindTexture(GL_TEXTURE_2D, entry.id);
    if (texture->renderTarget) {
      // Drawn into and read whole: no pixels to load, no mipmaps.
      gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, nullptr);
      gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      entry.texture = texture;
      entry.revision = texture->revision;
      return entry.id;
    }
    // OpenGL reads width * height * 4 bytes whatever the vector holds: a 64 by 32 picture must
    // bring exactly 8192. The id goes back to 0, so the next use tries again.
    if (texture->rgba.size() !=
        static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4) {
      gl_.glDeleteTextures(1, &entry.id);
      entry.id = 0;
      return white_;
    }
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture->rgba.data());
    // Comes after the pixels, as the smaller levels are computed from them; the minifying filter
    // below needs those levels.
    gl_.glGenerateMipmap(GL_TEXTURE_2D);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    entry.texture = texture;
    entry.revision = texture->revision;
  }
  return entry.id;
}

// Sets the state the other methods take for granted: blending by alpha, depth test at less or
// equal, no culling, the board's program and the quads' vertex array bound, and unit 0 active.
// Needs the widget's context and framebuffer to be current.
void GlRenderDevice::BeginFrame(const r3d::Camera& camera, const std::array<float, 4>& clear) {
  if (!ready_) return;
  // Comes first because it may swap the programs back; the bind and the uniforms below must reach
  // the board's own.
  SetHighlightsOnly(false);
  // Textures nobody holds any more leave the card.
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.texture.expired()) {
      ReleaseTarget(it->second);
      gl_.glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.geometry.expired()) {
      FreeMesh(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  // Where the frame goes when no texture is drawn into.
  GLint bound = 0;
  // A QOpenGLWidget draws into a framebuffer of its own, not number 0, so the binding is asked for
  // and kept for SetRenderTarget to return to.
  gl_.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  viewFramebuffer_ = static_cast<unsigned>(bound);
  gl_.glGetIntegerv(GL_VIEWPORT, viewViewport_);
  // A frame starts with every channel written.
  colourMask_ = 15;
  // Must come before the clear, which obeys the colour mask: one left over from a stereo eye would
  // keep old colours in the other channels.
  ApplyColorMask();
  gl_.glClearColor(clear[0], clear[1], clear[2], clear[3]);
  gl_.glClearDepthf(1);
  gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  gl_.glEnable(GL_DEPTH_TEST);
  // Letting equal depth pass is what allows a second drawing of the same surface, as the shadowed
  // redraw does.
  gl_.glDepthFunc(GL_LEQUAL);
  gl_.glEnable(GL_BLEND);
  gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl_.glDisable(GL_CULL_FACE);
  gl_.glDisable(GL_CLIP_DISTANCE0);
  program_->bind();
  gl_.glBindVertexArray(vao_);
  gl_.glActiveTexture(GL_TEXTURE0);
  program_->setUniformValue(uniforms_.picture, 0);
  program_->setUniformValue("silhouette", false);
  program_->setUniformValue("sunStrength", 1.0f);
  program_->setUniformValue("shadeOnly", false);
  program_->setUniformValue("receiving", false);
  program_->setUniformValue("received", 3);
  silhouette_ = false;
  // A copy of which effects are on, kept on this side so that DrawQuads can tell whether the plain
  // program will do.
  effects_ = {};
  SetActive(camera);
}

// Affects draws made after it, including translucent nodes still waiting: they use the camera
// active when they are drawn, not the one they were queued under.
void GlRenderDevice::SetActive(const r3d::Camera& camera) {
  camera_ = camera;
  viewProjection_ = r3d::Mat4Multiply(camera.Projection(), camera.View());
  const float w = static_cast<float>(camera.viewWidth), h = static_cast<float>(camera.viewHeight);
  // View pixels, y down, to clip space.
  screen_ = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  if (ready_)
    program_->setUniformValue("eye", camera.transform.t.x, camera.transform.t.y,
                              camera.transform.t.z);
}

// Frees the framebuffer and its depth buffer but not the texture, which the caller deletes or
// keeps. The zeros make the next use as a target build new ones.
void GlRenderDevice::ReleaseTarget(GlTexture& entry) {
  if (entry.framebuffer != 0) gl_.glDeleteFramebuffers(1, &entry.framebuffer);
  if (entry.depth != 0) gl_.glDeleteRenderbuffers(1, &entry.depth);
  entry.framebuffer = entry.depth = 0;
}

// A null or unsuitable target means the view again, with the viewport BeginFrame saved. Nodes
// waiting in transparent_ are not drawn here, so those meant for the old target need
// RenderTransparentFaces first.
void GlRenderDevice::SetRenderTarget(const std::shared_ptr<r3d::Texture>& target) {
  if (!ready_) return;
  // Silhouette drawing belongs to a single shadow target, so a change of target ends it.
  if (silhouette_) {
    silhouette_ = false;
    program_->setUniformValue("silhouette", false);
  }
  if (!target || !target->renderTarget || target->width <= 0 || target->height <= 0) {
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer_);
    gl_.glViewport(viewViewport_[0], viewViewport_[1], viewViewport_[2], viewViewport_[3]);
    return;
  }
  // Called before the framebuffer is looked at: a texture made anew drops its old framebuffer,
  // which the test below then notices.
  const unsigned id = TextureOf(target);
  GlTexture& entry = textures_[target.get()];
  if (entry.framebuffer == 0) {
    gl_.glGenFramebuffers(1, &entry.framebuffer);
    gl_.glGenRenderbuffers(1, &entry.depth);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, entry.depth);
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target->width, target->height);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
    gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  entry.depth);
  }
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
  gl_.glViewport(0, 0, target->width, target->height);
  // A target starts opaque black on each call, so everything in it has to be drawn between one
  // switch and the next.
  gl_.glClearColor(0, 0, 0, 1);
  gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderDevice::SetShadowTarget(const std::shared_ptr<r3d::Texture>& target) {
  if (!ready_ || !target || !target->renderTarget) return;
  SetRenderTarget(target);
  // White in place of the black just cleared: a shadow picture is multiplied onto the ground, and
  // white leaves that unchanged. The flag is set after SetRenderTarget because that call resets
  // it.
  gl_.glClearColor(1, 1, 1, 1);
  gl_.glClear(GL_COLOR_BUFFER_BIT);
  silhouette_ = true;
  program_->setUniformValue("silhouette", true);
}

void GlRenderDevice::BeginShadowQuads(bool multiply) {
  if (!ready_) return;
  // On the surface they lie on, leaving its depth for what comes after.
  gl_.glDepthMask(GL_FALSE);
  gl_.glDepthFunc(GL_LEQUAL);
  // The result is what is already there times the quad's colour: a grey of 0.3 leaves 30% of the
  // ground's brightness.
  if (multiply) gl_.glBlendFunc(GL_ZERO, GL_SRC_COLOR);
}

// Has to follow BeginShadowQuads, whichever blend that chose; otherwise later surfaces would write
// no depth.
void GlRenderDevice::EndShadowQuads() {
  if (!ready_) return;
  gl_.glDepthMask(GL_TRUE);
  gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderDevice::SetReceivedShadow(const r3d::ReceivedShadow* shadow) {
  if (!ready_) return;
  // A null shadow, or one without a texture, turns receiving off. The texture is resolved while
  // unit 0 is active, so an upload does not disturb unit 3.
  const unsigned texture = shadow != nullptr && shadow->texture ? TextureOf(shadow->texture) : 0;
  program_->setUniformValue("receiving", texture != 0);
  effects_.receiving = texture != 0;
  if (texture == 0) return;
  program_->setUniformValue("receivedBlob", shadow->blob);
  // Each plane gives one texture coordinate as its dot product with the world position plus its
  // fourth number; the shader shades only where both lie within 0 to 1.
  program_->setUniformValue("receivedPlaneS", shadow->planeS[0], shadow->planeS[1],
                            shadow->planeS[2], shadow->planeS[3]);
  program_->setUniformValue("receivedPlaneT", shadow->planeT[0], shadow->planeT[1],
                            shadow->planeT[2], shadow->planeT[3]);
  gl_.glActiveTexture(GL_TEXTURE3);
  gl_.glBindTexture(GL_TEXTURE_2D, texture);
  // Back to unit 0, where UseMaterial and UsePicture bind their pictures without choosing a unit.
  gl_.glActiveTexture(GL_TEXTURE0);
}

// Starts the counting pass. The volumes' two sides follow through DrawShadowVolume, then
// BeginShadowedRedraw, the scene once more, and EndShadowedRedraw.
void GlRenderDevice::BeginShadowVolumes() {
  if (!ready_) return;
  // Drawn before the masks change; later these nodes would reach neither the colours nor the
  // depth.
  RenderTransparentFaces();
  gl_.glClearStencil(0);
  gl_.glClear(GL_STENCIL_BUFFER_BIT);
  gl_.glEnable(GL_STENCIL_TEST);
  gl_.glStencilFunc(GL_ALWAYS, 0, 0xFF);
  gl_.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  gl_.glDepthMask(GL_FALSE);
  // Strictly less, so a volume's face lying exactly on a surface does not count there.
  gl_.glDepthFunc(GL_LESS);
  gl_.glEnable(GL_CULL_FACE);
}

void GlRenderDevice::DrawShadowVolume(const r3d::Object& volume, int faces, bool backSide) {
  if (!ready_ || volume.geometry == nullptr || faces <= 0) return;
  const GlMesh& mesh = MeshOf(volume.geometry);
  if (mesh.ranges.empty()) return;
  const auto [first, count] = mesh.ranges.front();
  // Draws only the first faces triangles of the first submesh, and no more than it has: 12 faces
  // are 36 indices.
  const std::size_t drawn = std::min(count, static_cast<std::size_t>(faces) * 3);
  if (drawn == 0) return;
  // One side counts up where it is in front of what was drawn, the other
  // down: what lies inside a volume keeps a count other than 0.
  gl_.glCullFace(backSide ? GL_FRONT : GL_BACK);
  // A ray that enters a volume and ends on a surface inside it counts 1; one that also leaves it
  // counts 1 - 1 = 0. Wrapping lets the back sides go first: 0 becomes 255 and then 0 again, where
  // a clamped count would end at 1.
  gl_.glStencilOp(GL_KEEP, GL_KEEP, backSide ? GL_DECR_WRAP : GL_INCR_WRAP);
  const r3d::Mat4 model = r3d::ModelMatrix(volume.World());
  const QMatrix4x4 transform(r3d::Mat4Multiply(viewProjection_, model).data());
  program_->setUniformValue(uniforms_.transform, transform.transposed());
  gl_.glBindVertexArray(mesh.vao);
  gl_.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(drawn), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(first * sizeof(std::uint32_t)));
  gl_.glBindVertexArray(vao_);
}

void GlRenderDevice::BeginShadowedRedraw() {
  if (!ready_) return;
  gl_.glDisable(GL_CULL_FACE);
  gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl_.glDepthMask(GL_TRUE);
  gl_.glDepthFunc(GL_LEQUAL);
  // Only pixels with a count other than 0 pass, so the scene is drawn again just where it lies in
  // shadow.
  gl_.glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
  gl_.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  program_->setUniformValue("sunStrength", 0.5f);
  shadowedRedraw_ = true;
}

void GlRenderDevice::EndShadowedRedraw() {
  if (!ready_) return;
  // Flushed while the weaker sun and the stencil test still hold, so translucent nodes are
  // darkened in the shadow as well.
  RenderTransparentFaces();
  program_->setUniformValue("sunStrength", 1.0f);
  shadowedRedraw_ = false;
  gl_.glDisable(GL_STENCIL_TEST);
}

void GlRenderDevice::SetHighlightsOnly(bool on) {
  // The swap below is a toggle, so asking twice for the same mode must do nothing.
  if (!ready_ || on == highlightsOnly_) return;
  highlightsOnly_ = on;
  // The highlights have a program of their own, which takes the board's
  // place (and its uniforms') until they are done; the board's keeps what
  // was set on it meanwhile.
  std::swap(program_, highlightsProgram_);
  std::swap(uniforms_, highlightsUniforms_);
  program_->bind();
  // SetActive reaches only the program in use at the time, so the one coming in may still hold an
  // older eye position.
  program_->setUniformValue("eye", camera_.transform.t.x, camera_.transform.t.y,
                            camera_.transform.t.z);
  // Highlights are opaque: blending them would only read back what they
  // replace.
  if (on)
    gl_.glDisable(GL_BLEND);
  else
    gl_.glEnable(GL_BLEND);
}

// texel is one step in texture coordinates and shift the number of steps all four taps move on
// both axes: 1/128 and 0.5 move them by 1/256. Blending is off, so the average replaces what the
// target held.
void GlRenderDevice::DrawBlurQuad(const r3d::Material& material,
                                  const std::array<r3d::QuadVertex, 4>& corners, float texel,
                                  float shift) {
  if (!ready_) return;
  blurProgram_->bind();
  blurProgram_->setUniformValue("blurTexel", texel);
  blurProgram_->setUniformValue("blurShift", shift);
  gl_.glDisable(GL_BLEND);
  DrawScreenPicture(*blurProgram_, material, corners);
  gl_.glEnable(GL_BLEND);
}

// Blends with whatever mode is set at the time, so after SetAdditiveBlend(true) the picture is
// added to what is there.
void GlRenderDevice::DrawPictureQuad(const r3d::Material& material,
                                     const std::array<r3d::QuadVertex, 4>& corners) {
  if (!ready_) return;
  plainQuads_->bind();
  DrawScreenPicture(*plainQuads_, material, corners);
}

// The given program must be bound already. These small programs have no stored locations, so their
// uniforms are found by name. The reflection's opacity is applied here just as in UseMaterial.
void GlRenderDevice::UsePicture(QOpenGLShaderProgram& program, const QMatrix4x4& transform,
                                const r3d::Material& material) {
  program.setUniformValue("transform", transform.transposed());
  program.setUniformValue("materialColour", material.colour[0], material.colour[1],
                          material.colour[2], material.colour[3] * reflection_);
  gl_.glBindTexture(GL_TEXTURE_2D, TextureOf(material.texture));
}

void GlRenderDevice::DrawScreenPicture(QOpenGLShaderProgram& program, const r3d::Material& material,
                                       const std::array<r3d::QuadVertex, 4>& corners) {
  UsePicture(program, QMatrix4x4(screen_.data()), material);
  GLboolean depthWrites = GL_TRUE;
  // The caller may have switched depth writing off already, so the former setting is read and put
  // back, not assumed to be on.
  gl_.glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  gl_.glDepthMask(GL_FALSE);
  UploadQuads(std::span(&corners, 1));
  gl_.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  gl_.glDepthMask(depthWrites);
  // Restores the rule that program_ is bound, on which the uniform calls elsewhere depend.
  program_->bind();
}

void GlRenderDevice::SetAdditiveBlend(bool on) {
  if (!ready_) return;
  if (on)
    gl_.glBlendFunc(GL_ONE, GL_ONE);
  else
    gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Marks the mirror's pixels, then leaves the device ready for the reflected scene. EndMirror must
// follow before the ordinary scene is drawn.
void GlRenderDevice::BeginMirror(const r3d::Object& mirror, bool behindDrawn) {
  if (!ready_) return;
  // The mirror's pixels get stencil 1, nothing else of it is drawn; then only
  // those pixels take colour, over a cleared depth. The stencil test comes
  // before the shading, so pixels outside cost little.
  gl_.glClearStencil(0);
  gl_.glClear(GL_STENCIL_BUFFER_BIT);
  gl_.glEnable(GL_STENCIL_TEST);
  gl_.glStencilFunc(GL_ALWAYS, 1, 0xFF);
  // Writes the reference value 1 where the mirror passes the depth test, or over its whole outline
  // when that test is off.
  gl_.glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  gl_.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  gl_.glDepthMask(GL_FALSE);
  // With behindDrawn false the mirror counts as seen whole, whatever depth the frame already
  // holds.
  if (!behindDrawn) gl_.glDisable(GL_DEPTH_TEST);
  DrawObject(mirror);
  // A translucent mirror was only queued by DrawObject; drawing it now gets its pixels into the
  // stencil before the test changes to reading it.
  RenderTransparentFaces();
  gl_.glEnable(GL_DEPTH_TEST);
  gl_.glDepthMask(GL_TRUE);
  ApplyColorMask();
  // Needs depth writing on again, since a clear obeys that mask. The reflected scene then starts
  // without the depth of what was drawn before.
  gl_.glClear(GL_DEPTH_BUFFER_BIT);
  gl_.glStencilFunc(GL_EQUAL, 1, 0xFF);
  gl_.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  // The reflection lies faintly over the board drawn before it.
  reflection_ = kReflectionOpacity;
}

void GlRenderDevice::EndMirror() {
  if (!ready_) return;
  reflection_ = 1;
  gl_.glDisable(GL_STENCIL_TEST);
  // The reflected scene's depth lies behind the mirror and means nothing to the real one, so it
  // goes.
  gl_.glClear(GL_DEPTH_BUFFER_BIT);
}

// Keeps the side on which the plane's dot product with the world position is 0 or more: (0, 1, 0,
// -2) keeps points with y of at least 2. Null switches clipping off.
void GlRenderDevice::SetClipPlane(const std::array<float, 4>* plane) {
  if (!ready_) return;
  // Makes DrawQuads use the board's program, since the plain quads' vertex shader writes no clip
  // distance.
  effects_.clipping = plane != nullptr;
  if (plane == nullptr) {
    gl_.glDisable(GL_CLIP_DISTANCE0);
    return;
  }
  program_->setUniformValue("clipPlane", (*plane)[0], (*plane)[1], (*plane)[2], (*plane)[3]);
  gl_.glEnable(GL_CLIP_DISTANCE0);
}

void GlRenderDevice::UseMaterial(const r3d::Material& material, float opacity, bool lit) {
  opacity *= reflection_;
  program_->setUniformValue(uniforms_.materialColour, material.colour[0], material.colour[1],
                            material.colour[2], material.colour[3] * opacity);
  program_->setUniformValue(uniforms_.lit, lit);
  program_->setUniformValue(uniforms_.lightDirection, lightDirection_.x, lightDirection_.y,
                            lightDirection_.z);
  gl_.glBindTexture(GL_TEXTURE_2D, TextureOf(material.texture));
}

void GlRenderDevice::FreeMesh(GlMesh& mesh) {
  gl_.glDeleteVertexArrays(1, &mesh.vao);
  gl_.glDeleteBuffers(1, &mesh.vbo);
  gl_.glDeleteBuffers(1, &mesh.ibo);
  // Clears the ids and the ranges together; a vao of 0 is how MeshOf recognises a mesh not yet
  // uploaded.
  mesh = {};
}

// Returns the cached upload for a geometry, which must not be null, renewing it when the revision
// changed. A new upload leaves its own vertex array bound, so callers bind what they need
// afterwards and finish with vao_.
const GlRenderDevice::GlMesh& GlRenderDevice::MeshOf(
    const std::shared_ptr<r3d::Geometry>& geometry) {
  GlMesh& mesh = meshes_[geometry.get()];
  // An entry whose geometry died and whose address came back is made anew.
  if (mesh.vao != 0 && (mesh.geometry.lock() != geometry || mesh.revision != geometry->revision))
    FreeMesh(mesh);
  if (mesh.vao != 0) return mesh;
  const r3d::Geometry& g = *geometry;
  std::vector<float> vertices;
  vertices.reserve(g.positions.size() * kStride);
  for (std::size_t i = 0; i < g.positions.size(); ++i) {
    const r3d::Vec3 p = g.positions[i];
    // Vertices beyond the end of the normals face up, and those without a full u, v pair get 0, 0.
    // The white vertex colour leaves the material's colour as it is.
    const r3d::Vec3 n = i < g.normals.size() ? g.normals[i] : r3d::Vec3{0, 1, 0};
    const float u = 2 * i + 1 < g.uvs.size() ? g.uvs[2 * i] : 0;
    const float v = 2 * i + 1 < g.uvs.size() ? g.uvs[2 * i + 1] : 0;
    vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, u, v, 1, 1, 1, 1});
  }
  std::vector<std::uint32_t> all;
  const auto count = static_cast<std::uint32_t>(g.positions.size());
  for (const r3d::SubMesh& sub : g.meshes) {
    // Indices that point past the vertices are not drawn.
    const bool valid = std::all_of(sub.indices.begin(), sub.indices.end(),
                                   [count](std::uint32_t i) { return i < count; });
    // One range per submesh even when it is refused, so that ranges[i] always goes with meshes[i].
    // Submeshes of 36 and 12 indices give (0, 36) and (36, 12); with the first refused they give
    // (0, 0) and (0, 12).
    mesh.ranges.emplace_back(all.size(), valid ? sub.indices.size() : 0);
    if (valid) all.insert(all.end(), sub.indices.begin(), sub.indices.end());
  }
  gl_.glGenVertexArrays(1, &mesh.vao);
  gl_.glGenBuffers(1, &mesh.vbo);
  gl_.glGenBuffers(1, &mesh.ibo);
  gl_.glBindVertexArray(mesh.vao);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                   vertices.data(), GL_STATIC_DRAW);
  gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(all.size() * sizeof(std::uint32_t)), all.data(),
                   GL_STATIC_DRAW);
  SetVertexLayout();
  mesh.geometry = geometry;
  mesh.revision = geometry->revision;
  ++meshUploads_;
  return mesh;
}

// Returns 0, not the white picture, for anything but a square cube: white_ is a flat texture and
// cannot be bound as a cube.
unsigned GlRenderDevice::CubeTextureOf(const std::shared_ptr<r3d::Texture>& texture) {
  if (!texture || !texture->cube || texture->width <= 0 || texture->height != texture->width)
    return 0;
  GlTexture& entry = textures_[texture.get()];
  // An entry whose texture died and whose address came back is made anew;
  // a cube is drawn into, so its pixels are sent only when it is made.
  if (entry.id != 0 && entry.texture.lock() != texture) {
    ReleaseTarget(entry);
    gl_.glDeleteTextures(1, &entry.id);
    entry.id = 0;
  }
  if (entry.id != 0) return entry.id;
  gl_.glGenTextures(1, &entry.id);
  gl_.glBindTexture(GL_TEXTURE_CUBE_MAP, entry.id);
  const std::size_t faceBytes =
      static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4;
  // The six faces lie one after another in OpenGL's face order: at 64 by 64 each takes 16384 bytes
  // and the whole 98304. With any other size the faces get storage but no defined content until
  // they are drawn into.
  const bool pixels = texture->rgba.size() == 6 * faceBytes;
  for (unsigned face = 0; face < 6; ++face)
    gl_.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, texture->width,
                     texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels ? texture->rgba.data() + face * faceBytes : nullptr);
  gl_.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  gl_.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  entry.texture = texture;
  entry.revision = texture->revision;
  return entry.id;
}

// Each call clears and selects one face; SetRenderTarget with null goes back to the view. A face
// outside 0 to 5, or an unsuitable cube, leaves the target as it was.
void GlRenderDevice::SetCubeRenderTarget(const std::shared_ptr<r3d::Texture>& cube, int face) {
  if (!ready_ || face < 0 || face > 5) return;
  const unsigned id = CubeTextureOf(cube);
  if (id == 0) return;
  GlTexture& entry = textures_[cube.get()];
  if (entry.framebuffer == 0) {
    gl_.glGenFramebuffers(1, &entry.framebuffer);
    gl_.glGenRenderbuffers(1, &entry.depth);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, entry.depth);
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, cube->width, cube->height);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  entry.depth);
  }
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
  // The six faces share one framebuffer and one depth buffer, so the colour attachment is set on
  // each call, not only when the framebuffer is made.
  gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<unsigned>(face), id, 0);
  gl_.glViewport(0, 0, cube->width, cube->height);
  gl_.glClearColor(0, 0, 0, 1);
  gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderDevice::SetEffectShading(const r3d::EffectShading* shading) {
  if (!ready_) return;
  const int mode = shading != nullptr ? shading->mode : r3d::EffectShading::kPlain;
  // The number goes to the shader as it is, so the enumerators have to agree with its branches: 1
  // metal, 2 cel and 3 glass.
  program_->setUniformValue("effectMode", mode);
  effects_.shading = mode != r3d::EffectShading::kPlain;
  if (mode == r3d::EffectShading::kCel) {
    gl_.glActiveTexture(GL_TEXTURE1);
    // TextureOf runs with unit 1 already active, so even an upload leaves the ramp bound where the
    // shader looks for it.
    gl_.glBindTexture(GL_TEXTURE_2D, TextureOf(shading->texture));
    gl_.glActiveTexture(GL_TEXTURE0);
  } else if (mode == r3d::EffectShading::kReflect) {
    gl_.glActiveTexture(GL_TEXTURE2);
    gl_.glBindTexture(GL_TEXTURE_CUBE_MAP, CubeTextureOf(shading->texture));
    gl_.glActiveTexture(GL_TEXTURE0);
    program_->setUniformValue("reflectStrength", shading->strength);
  } else if (mode == r3d::EffectShading::kGlass) {
    const r3d::EffectShading::Glass& glass = shading->glass;
    gl_.glActiveTexture(GL_TEXTURE1);
    gl_.glBindTexture(GL_TEXTURE_2D, TextureOf(glass.ramp));
    gl_.glActiveTexture(GL_TEXTURE2);
    gl_.glBindTexture(GL_TEXTURE_CUBE_MAP, CubeTextureOf(shading->texture));
    gl_.glActiveTexture(GL_TEXTURE0);
    program_->setUniformValue("glassRefraction", glass.refraction);
    program_->setUniformValue("glassFresnel", glass.fresnel);
    program_->setUniformValue("glassExactRays", glass.exactRays);
    program_->setUniformValue("glassReflection", glass.reflection);
    program_->setUniformValue("glassCentre", glass.centre.x, glass.centre.y, glass.centre.z);
    program_->setUniformValue("glassIndices", glass.indices[0], glass.indices[1], glass.indices[2],
                              glass.indices[3]);
  }
}

void GlRenderDevice::SetColorMask(int mask) {
  // Bit 8 is red, 4 green, 2 blue and 1 alpha, so 7 writes all but red. It is remembered for the
  // passes that switch colour off and later call ApplyColorMask.
  colourMask_ = mask & 15;
  if (ready_) ApplyColorMask();
}

void GlRenderDevice::ApplyColorMask() {
  gl_.glColorMask((colourMask_ & 8) != 0, (colourMask_ & 4) != 0, (colourMask_ & 2) != 0,
                  (colourMask_ & 1) != 0);
}

void GlRenderDevice::ClearDepth() {
  if (!ready_) return;
  // The waiting nodes must be tested against the depth of the scene they belong to, so they are
  // drawn before it goes.
  RenderTransparentFaces();
  gl_.glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlRenderDevice::ClearAlpha() {
  if (!ready_) return;
  RenderTransparentFaces();
  // With only alpha writable, the clear sets every pixel's alpha to 1 and leaves the colours drawn
  // so far alone.
  gl_.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  gl_.glClearColor(0, 0, 0, 1);
  gl_.glClear(GL_COLOR_BUFFER_BIT);
  ApplyColorMask();
}

void GlRenderDevice::DrawNode(const r3d::Object& node, float opacity) {
  // The node's piece effects set the device up around its drawing.
  r3d::DrawWithRenderControllers(node, *this, camera_, true,
                                 [this, &node, opacity] { DrawNodeNow(node, opacity); });
  for (const auto& c : node.controllers)
    if (dynamic_cast<const r3d::RenderController*>(c.get()) != nullptr) ++counts.renderControllers;
}

// Draws one node with the program and state now set; its geometry must not be null, which
// DrawObject sees to before it draws or queues a node.
void GlRenderDevice::DrawNodeNow(const r3d::Object& node, float opacity) {
  const r3d::Geometry& g = *node.geometry;
  const GlMesh& mesh = MeshOf(node.geometry);
  const r3d::Mat4 model = r3d::ModelMatrix(node.World());
  ++counts.objects;
  counts.vertices += static_cast<std::uint32_t>(g.positions.size());
  for (const r3d::SubMesh& m : g.meshes)
    counts.faces += static_cast<std::uint32_t>(m.indices.size() / 3);
  QMatrix4x4 transform(r3d::Mat4Multiply(viewProjection_, model).data());
  // The matrices are stored by columns while QMatrix4x4 reads rows, so each is transposed on its
  // way to the shader.
  program_->setUniformValue(uniforms_.transform, transform.transposed());
  program_->setUniformValue(uniforms_.model, QMatrix4x4(model.data()).transposed());
  QMatrix3x3 normal;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      normal(r, c) = node.World().r[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  program_->setUniformValue(uniforms_.normalTransform, normal);
  gl_.glBindVertexArray(mesh.vao);
  // A node's own materials replace the geometry's whole list, and the submeshes' material numbers
  // then index that list.
  const auto& materials = node.ownMaterials.empty() ? g.materials : node.ownMaterials;
  for (std::size_t i = 0; i < g.meshes.size() && i < mesh.ranges.size(); ++i) {
    const auto [first, count] = mesh.ranges[i];
    const int material = g.meshes[i].material;
    // Skips submeshes whose indices MeshOf refused and those whose material number lies outside
    // the list; the rest of the node is still drawn.
    if (count == 0 || material < 0 || static_cast<std::size_t>(material) >= materials.size())
      continue;
    const r3d::Material& m = *materials[static_cast<std::size_t>(material)];
    UseMaterial(m, opacity, true);
    // A surface in its mirror state keeps the reflection drawn over it: only
    // its depth goes in, for what is drawn later. Where a shadow volume
    // holds it, what is drawn there (the surface and the reflection over
    // it) is darkened by the share of light the surface keeps in the
    // shadow, so that the shadow falls on a mirroring board as on any other.
    const bool depthOnly = m.mirror && !shadowedRedraw_;
    const bool darken = m.mirror && shadowedRedraw_;
    if (depthOnly) gl_.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (darken) {
      program_->setUniformValue("shadeOnly", true);
      // Multiplies what is already there by the shader's grey, so the colour of the surface itself
      // does not come in a second time.
      gl_.glBlendFunc(GL_DST_COLOR, GL_ZERO);
    }
    gl_.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(first * sizeof(std::uint32_t)));
    // Restored from colourMask_, not to all channels, so a stereo eye keeps to its own.
    if (depthOnly) ApplyColorMask();
    if (darken) {
      program_->setUniformValue("shadeOnly", false);
      gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  }
  gl_.glBindVertexArray(vao_);
}

void GlRenderDevice::DrawObject(const r3d::Object& object) {
  if (!ready_) return;
  // The drawn object's opacity covers its whole subtree.
  r3d::WalkScene(const_cast<r3d::Object&>(object), [this, &object](r3d::Object& node) {
    if (!node.visible) return false;
    if (!node.geometry || node.geometry->positions.empty()) return true;
    // Only the starting object's opacity and the node's own count, not those in between: 0.5 and
    // 0.8 give 0.4. The starting object itself is not counted twice.
    const float opacity = &node == &object ? node.opacity : object.opacity * node.opacity;
    if (silhouette_) {
      // A silhouette leaves out the copies, emitters, stand-ins and helpers
      // and is drawn at once, whatever its opacity.
      for (const char* prefix : {"R_", "<p", "<g", "<h"})
        if (node.Name().starts_with(prefix)) return true;
      DrawNodeNow(node, 1);
      return true;
    }
    // One translucent material is enough to queue the whole node. The queue keeps a plain pointer,
    // so the node must live until RenderTransparentFaces has run.
    bool blended = opacity < 1;
    for (const auto& m : node.geometry->materials)
      blended = blended || m->colour[3] < 1;
    if (blended)
      transparent_.push_back({&node, opacity});
    else
      DrawNode(node, opacity);
    return true;
  });
}

void GlRenderDevice::DrawQuad(const r3d::Material& material,
                              const std::array<r3d::QuadVertex, 4>& corners, bool screen) {
  DrawQuads(material, std::span(&corners, 1), screen);
}

void GlRenderDevice::ReserveQuads(std::size_t count) {
  if (count <= quadCapacity_) return;
  // Grows at least twofold, so many small increases cost few reallocations: from 1, a batch of 5
  // gives 5, and a batch of 6 after it gives 10.
  quadCapacity_ = std::max(count, quadCapacity_ * 2);
  gl_.glBindVertexArray(vao_);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(quadCapacity_ * 4 * static_cast<std::size_t>(kStride) *
                                           sizeof(float)),
                   nullptr, GL_DYNAMIC_DRAW);
  std::vector<std::uint32_t> indices;
  indices.reserve(quadCapacity_ * 6);
  // Quad 1 uses vertices 4 to 7 and gets 4 5 6 and 4 6 7. The pattern depends only on the number
  // of quads, so it is rebuilt only on growth.
  for (std::uint32_t q = 0; q < quadCapacity_; ++q)
    for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
      indices.push_back(q * 4 + i);
  gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                   GL_STATIC_DRAW);
}

void GlRenderDevice::UploadQuads(std::span<const std::array<r3d::QuadVertex, 4>> quads) {
  // Comes first because growth changes the size that the fresh storage below is given. Afterwards
  // vao_ and vbo_ are bound, ready for the caller's draw.
  ReserveQuads(quads.size());
  quadVertices_.clear();
  for (const auto& corners : quads)
    for (const r3d::QuadVertex& q : corners)
      quadVertices_.insert(quadVertices_.end(),
                           {q.position.x, q.position.y, q.position.z, 0.0f, 1.0f, 0.0f, q.u, q.v,
                            q.colour[0], q.colour[1], q.colour[2], q.colour[3]});
  gl_.glBindVertexArray(vao_);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Fresh storage for each batch: writing into the storage an earlier draw
  // of this frame still reads makes a software renderer draw everything
  // queued so far first, a whole pass over the frame for each menu picture
  // or label drawn.
  gl_.glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(quadCapacity_ * 4 * static_cast<std::size_t>(kStride) *
                                           sizeof(float)),
                   nullptr, GL_DYNAMIC_DRAW);
  gl_.glBufferSubData(GL_ARRAY_BUFFER, 0,
                      static_cast<GLsizeiptr>(quadVertices_.size() * sizeof(float)),
                      quadVertices_.data());
}

void GlRenderDevice::DrawQuads(const r3d::Material& material,
                               std::span<const std::array<r3d::QuadVertex, 4>> quads, bool screen) {
  if (!ready_ || quads.empty()) return;
  const QMatrix4x4 transform((screen ? screen_ : viewProjection_).data());
  // The plain program knows no silhouettes, highlights, clipping, effects or received shadows, so
  // any of these sends the quads through the board's program. Quads placed in the scene use that
  // one as well.
  const bool plain = screen && !silhouette_ && !highlightsOnly_ && !effects_.clipping &&
                     !effects_.shading && !effects_.receiving;
  if (plain) {
    plainQuads_->bind();
    UsePicture(*plainQuads_, transform, material);
  } else {
    program_->setUniformValue(uniforms_.transform, transform.transposed());
    // The corners are given in final coordinates, so the model matrix is the identity.
    program_->setUniformValue(uniforms_.model, QMatrix4x4());
    UseMaterial(material, 1, false);
  }
  GLboolean depthWrites = GL_TRUE;
  gl_.glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  // Screen quads leave no depth, so they cannot hide scene objects drawn after them; quads in the
  // scene keep the caller's setting.
  if (screen) gl_.glDepthMask(GL_FALSE);
  UploadQuads(quads);
  gl_.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads.size() * 6), GL_UNSIGNED_INT,
                     nullptr);
  gl_.glDepthMask(depthWrites);
  if (plain) program_->bind();
}

void GlRenderDevice::SetDepthTest(bool on) {
  if (!ready_) return;
  if (on)
    gl_.glEnable(GL_DEPTH_TEST);
  else
    gl_.glDisable(GL_DEPTH_TEST);
}

// Draws the waiting nodes in the order they were queued, with no sorting by distance. They are
// tested against the depth but write none, so one does not cut off another behind it.
void GlRenderDevice::RenderTransparentFaces() {
  if (!ready_) return;
  // Counted even when nothing waits; the statistics show it as the render steps.
  ++counts.batches;
  gl_.glDepthMask(GL_FALSE);
  for (const Pending& p : transparent_)
    DrawNode(*p.object, p.opacity);
  // Turns depth writing on whatever it was before, so a pass that needs it off flushes first and
  // masks afterwards.
  gl_.glDepthMask(GL_TRUE);
  transparent_.clear();
}

void GlRenderDevice::EndFrame() {
  if (!ready_) return;
  RenderTransparentFaces();
  gl_.glBindVertexArray(0);
  program_->release();
}

GlBoardSurface::GlBoardSurface(DisplayBoard3D* board, QWidget* boardWindow)
    : QOpenGLWidget(KeepToolWindowsOnTop(boardWindow)), board_(board) {
  // Must be set before the widget is first shown, as the context is made from it then.
  setFormat(BoardFormat());
  // Mouse events go to the board window underneath, which the surface covers completely.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  FitToBoardWindow();
  show();
}

GlBoardSurface::~GlBoardSurface() {
  // There is no context if the widget was never initialised. Otherwise it has to be current while
  // Release deletes its objects, which is why this cannot wait for device_'s own destructor.
  if (context() != nullptr) {
    makeCurrent();
    device_.Release();
    doneCurrent();
  }
}

void GlBoardSurface::FitToBoardWindow() {
  // Relative to the parent, so it starts at 0, 0 and covers the board window; it has to be called
  // again when that window changes size.
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
}

void GlBoardSurface::RequestFrame() {
  // Waits for the event loop, so several requests before the next paint make a single frame.
  update();
}

void GlBoardSurface::DrawNow() {
  // Paints before returning, for callers that cannot wait for the event loop.
  repaint();
}

void GlBoardSurface::initializeGL() {
  // The board window may have been put into its top-level after this surface
  // was made, and that top-level composes through OpenGL from now on: its
  // tool windows go over it again.
  ToolWindowKeeper::Of(this)->RestackSoon();
  // On failure the reason stays in error_ and the device is not ready, so later paints draw
  // nothing through it.
  if (!device_.Initialise(&error_)) return;
  const auto* name =
      reinterpret_cast<const char*>(context()->functions()->glGetString(GL_RENDERER));
  // glGetString may return null, from which a string must not be built.
  renderer_ = name != nullptr ? name : "";
}

void GlBoardSurface::paintGL() {
  // Without a board nothing is drawn and the frame is not counted.
  if (board_ == nullptr) return;
  board_->RenderFrame(device_);
  ++frames_;
}

}  // namespace qv
