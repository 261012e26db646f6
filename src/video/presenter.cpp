/*
 * Shows decoded video frames in the window fTV, either through an OpenGL device made by a
 * TVideoOutput or, when software is forced or no usable device exists at construction, by scaling
 * a BGR24 frame in memory and blitting it. On the GL path a frame is uploaded into an offscreen
 * texture (BGRA, or NV12 as luma and chroma textures), stretched with aspect fitting through a
 * framebuffer into a window-sized texture, drawn onto the window through a vertex strip with the
 * picture-adjusting shader, then presented. fParamLock guards the requested frame format, the
 * picture constants and the aspect; FLock serialises presentation and device lifetime and is only
 * tried by the presenting calls, so a busy presenter drops frames. Kill raises a flag that is
 * checked between steps. Objects tied to the window or frame size are zeroed on resize or format
 * change and rebuilt lazily on the next frame.
 */
#include "video/presenter.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "directshow/formats.h"
#include "video/bgr24_scaler.h"
#include "video/gl_program.h"
#include "video/yuv_matrix.h"

namespace {

// Attribute slots bound by BuildProgram.
constexpr GLuint kPosition = 0;
constexpr GLuint kDiffuse = 1;
constexpr GLuint kTexcoord = 2;
constexpr GLuint kCorner = 3;

// Capped at 16 so a context that keeps reporting errors cannot loop; afterwards the probe's
// glGetError reflects only its own calls.
void DrainErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

void SetLinearClamp() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Allocates storage without contents; clamped edges keep linear filtering from blending in texels
// from the opposite border when stretched.
GLuint MakeTexture(GLint internalFormat, int width, int height, GLenum format) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  SetLinearClamp();
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
               nullptr);
  return tex;
}

// Zeroing the name makes a repeat call harmless and keeps the "nonzero means it exists" checks
// elsewhere accurate.
void DeleteTexture(unsigned& tex) {
  if (tex) glDeleteTextures(1, &tex);
  tex = 0;
}

void DeleteBuffer(unsigned& buf) {
  if (buf) glDeleteBuffers(1, &buf);
  buf = 0;
}

void DeleteProgram(unsigned& prog) {
  if (prog) glDeleteProgram(prog);
  prog = 0;
}

// Whether the current context samples NV12 through a luma and a chroma
// texture: two-channel textures exist and a probe pair can be made.
bool ProbeNv12() {
  // GL 3.0 has R8 and RG8 in core; older contexts need the extension.
  if (GLVersion() < 30 && !HasGLExtension("GL_ARB_texture_rg")) return false;
  DrainErrors();
  GLuint y = MakeTexture(GL_R8, 10, 10, GL_RED);
  GLuint uv = MakeTexture(GL_RG8, 5, 5, GL_RG);
  const bool ok = y && uv && glGetError() == GL_NO_ERROR;
  DeleteTexture(y);
  DeleteTexture(uv);
  return ok;
}

// True only when the variable is set and exactly equal; unset or any other text gives false.
bool EnvIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

}  // namespace

TPresenterOptions TPresenterOptions::FromEnvironment() {
  TPresenterOptions o;
  o.forceSoftware = EnvIs("LUMORA_VIDEO_OUT", "software");
  // Any other value leaves glslVariant at its default.
  if (EnvIs("LUMORA_VIDEO_GLSL", "120")) o.glslVariant = 120;
  if (EnvIs("LUMORA_VIDEO_GLSL", "330")) o.glslVariant = 330;
  o.disableNV12 = EnvIs("LUMORA_VIDEO_NV12", "0");
  return o;
}

TfrmRenderer::TfrmRenderer(HWND dev, std::shared_ptr<TVideoOutput> output,
                           TPresenterOptions options)
    : fOutput(output ? std::move(output) : CreateX11VideoOutput()), fOptions(options) {
  fTV = dev;
  // Brightness, contrast and hue start at 0 and saturation at 1, each with count 1, so the first
  // UploadConstants sends all four.
  pss[kRegBrightness] = {0, 1};
  pss[kRegContrast] = {0, 1};
  pss[kRegHue] = {0, 1};
  pss[kRegSaturation] = {1, 1};
  std::lock_guard lock(FLock);
  InitDevice(true);
  // The constructor builds the device under FLock, then releases the context so the presenting
  // thread can make it current.
  if (fDevice) fDevice->DoneCurrent();
}

TfrmRenderer::~TfrmRenderer() {
  std::lock_guard lock(FLock);
  // Size objects are deleted only when the context can be made current; otherwise ReleaseDevice
  // just forgets their names.
  if (fDevice && fDevice->MakeCurrent()) ReleaseSizeObjects();
  ReleaseDevice();
}

HRESULT TfrmRenderer::Status() const {
  // Software takes precedence over the missing-NV12 state.
  if (fUseGDI) return kPresenterSoftware;
  if (fNoNV12) return kPresenterNoNV12;
  return kPresenterReady;
}

double TfrmRenderer::NewAspect() const {
  std::lock_guard lock(fParamLock);
  return fNewAspect;
}

TPresenterStats TfrmRenderer::Stats() const {
  return {fPresentations.load(), fUploads.load(), fStretches.load(), fBusySkips.load(),
          fDevicesCreated.load()};
}

// Only records a request under fParamLock; the presenting thread applies it. The status is read
// before the lock is taken.
HRESULT TfrmRenderer::ResetDevice(int vWidth, int vHeight, double vAspect, bool vNV12) {
  const HRESULT status = Status();
  std::lock_guard lock(fParamLock);
  // While a request is pending, a call with zero aspect is dropped, e.g. ResetDevice(1280, 720, 0,
  // false) just returns the status.
  if (NewParam.need_set && vAspect == 0) return status;
  if (vAspect != 0) fNewAspect = vAspect;
  NewParam.need_set = false;
  // A width or height of zero or below keeps the current one.
  NewParam.Width = vWidth > 0 ? vWidth : fWidth;
  NewParam.Height = vHeight > 0 ? vHeight : fHeight;
  // A negative aspect is stored in fNewAspect but keeps the current aspect ratio and NV12 flag.
  if (vAspect > 0) {
    NewParam.AspectRatio = vAspect;
    NewParam.NV12 = vNV12;
  } else {
    NewParam.AspectRatio = fAspectRatio;
    NewParam.NV12 = NV12;
  }
  NewParam.need_set = true;
  return status;
}

void TfrmRenderer::SetPSConstant(int idx, float vl) {
  // Indexes outside the picture registers are dropped; a valid one marks the constants dirty for
  // the next Draw.
  if (idx < kFirstPictureRegister || idx > kLastPictureRegister) return;
  std::lock_guard lock(fParamLock);
  pss[idx] = {vl, 1};
  fParamDirty = true;
}

void TfrmRenderer::Kill() {
  fKilled.store(true, std::memory_order_release);
  // notify_all wakes threads waiting on fKilled; taking FLock then blocks until a presentation
  // holding it returns.
  fKilled.notify_all();
  std::lock_guard wait(FLock);  // a presentation in progress stops at its next check
}

void TfrmRenderer::DoRenderSample(const BYTE* Sample, LONG sSize, REFERENCE_TIME /*sTime*/,
                                  REFERENCE_TIME /*eTime*/, bool repeats) {
  // A zero window means nothing to draw into; exceptions are swallowed so the calling thread never
  // sees one.
  if (fTV == 0) return;
  try {
    if (fUseGDI)
      PresentSoftware(Sample, sSize);
    else
      PresentFrame(Sample, sSize, repeats);
  } catch (...) {
    // A presentation that fails is skipped; the next one tries again.
  }
}

// Takes over a pending frame-format request; true when there was one.
void TfrmRenderer::AdoptRequest() {
  std::lock_guard lock(fParamLock);
  // Without a pending request nothing changes; otherwise the request becomes the presenter's frame
  // format and is cleared.
  if (!NewParam.need_set) return;
  fWidth = NewParam.Width;
  fHeight = NewParam.Height;
  fAspectRatio = NewParam.AspectRatio;
  NV12 = NewParam.NV12;
  NewParam.need_set = false;
}

// Returns 1 when no device is usable; otherwise kPresenterReady, or kPresenterNoNV12 when the NV12
// path is unavailable. Needs GL 2.0 and framebuffer objects (GL 3.0 or the ARB extension).
int TfrmRenderer::InitDevice(bool atConstruction) {
  if (Killed()) return 1;
  if (fOptions.forceSoftware) {
    if (atConstruction) fUseGDI = true;
    return 1;
  }
  DWM_Composition = fOutput->CompositionEnabled();
  fDevice = fOutput->CreateDevice(fTV, !DWM_Composition);
  // Checked again after CreateDevice, so a kill during creation discards the new device.
  if (Killed()) {
    fDevice.reset();
    return 1;
  }
  const bool usable = fDevice && fDevice->MakeCurrent() && GLVersion() >= 20 &&
                      (GLVersion() >= 30 || HasGLExtension("GL_ARB_framebuffer_object"));
  if (!usable) {
    fDevice.reset();
    // Only a failure at construction makes the software path permanent; a
    // later one leaves the next presentation to try again.
    if (atConstruction) fUseGDI = true;
    return 1;
  }
  fUseGDI = false;
  ++fDevicesCreated;

  const int glsl = ShadingLanguageVersion();
  // Example: a context reporting GLSL 150 gets the 120 shaders; the option can lower 330 to 120
  // but never raise 120.
  fVariant = glsl >= 330 ? 330 : 120;
  if (fOptions.glslVariant == 120) fVariant = 120;
  fHaveVao = GLVersion() >= 30 || HasGLExtension("GL_ARB_vertex_array_object");
  // The array object stays bound for the context's life, so the attribute setup in Stretch and
  // Draw has one to record into.
  if (fHaveVao) {
    glGenVertexArrays(1, &fVao);
    glBindVertexArray(fVao);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_DITHER);
  glDisable(GL_STENCIL_TEST);

  const char* quad = fVariant == 330 ? "QUAD3" : "QUAD2";
  const char* stretch = fVariant == 330 ? "STRETCH3" : "STRETCH2";
  // The RGB stretch program is required; without it the whole device is dropped.
  fStretchRgb = BuildProgram(quad, stretch);
  if (!fStretchRgb) {
    ReleaseDevice();
    if (atConstruction) fUseGDI = true;
    return 1;
  }
  // Four clip-space corners for a full-target triangle strip, two floats each, which is the 8-byte
  // stride used in Stretch.
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &fQuad);
  glBindBuffer(GL_ARRAY_BUFFER, fQuad);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);

  // NV12 is optional: it needs the option left on, a passing probe and a building program, else
  // the result is kPresenterNoNV12.
  bool nv12 = !fOptions.disableNV12 && ProbeNv12();
  if (nv12) {
    fStretchNv12 = BuildProgram(quad, stretch, "#define NV12 1");
    nv12 = fStretchNv12 != 0;
  }
  const int result = nv12 ? kPresenterReady : kPresenterNoNV12;
  fNoNV12 = result == kPresenterNoNV12;
  return result;
}

void TfrmRenderer::ReleaseDevice() {
  // The objects go with the context.
  fVao = VB = TEXTURE = fFbo = fOffY = fOffUV = sil_ps = 0;
  fStretchRgb = fStretchNv12 = fQuad = 0;
  fTexWidth = fTexHeight = fOffWidth = fOffHeight = 0;
  fShaderVariant = 0;
  fDevice.reset();
}

// Needs the current context. Frees the objects tied to window or frame size, keeping the stretch
// programs, the quad buffer and the array object.
void TfrmRenderer::ReleaseSizeObjects() {
  DeleteTexture(fOffY);
  DeleteTexture(fOffUV);
  DeleteProgram(sil_ps);
  fShaderVariant = 0;
  if (fFbo) glDeleteFramebuffers(1, &fFbo);
  fFbo = 0;
  DeleteTexture(TEXTURE);
  DeleteBuffer(VB);
  fTexWidth = fTexHeight = fOffWidth = fOffHeight = 0;
}

void TfrmRenderer::PresentFrame(const BYTE* sample, LONG size, bool repeats) {
  if (Killed()) return;
  // When another thread holds FLock (construction, Kill, destruction) the frame is skipped and
  // counted rather than waited for.
  std::unique_lock lock(FLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    ++fBusySkips;
    return;
  }
  struct Release {
    TfrmRenderer* self;
    // Releases the context on every return path so another thread can make it current.
    ~Release() {
      if (self->fDevice) self->fDevice->DoneCurrent();
    }
  } release{this};

  // A lost device is released and rebuilt below.
  if (fDevice && (!fDevice->MakeCurrent() || fDevice->IsLost())) ReleaseDevice();

  // A frame-format request takes a new device.
  bool adopted;
  {
    // A pending format change is only peeked here; adopting it also drops the whole device, so
    // InitDevice builds a fresh one below.
    std::lock_guard params(fParamLock);
    adopted = NewParam.need_set;
  }
  if (adopted) {
    AdoptRequest();
    ReleaseDevice();
  }

  int cw = 0;
  int ch = 0;
  if (!fOutput->ClientSize(fTV, &cw, &ch)) return;  // no window to draw into
  // Example: a window grown from 1280x720 to 1920x1080 marks a resize; the size is read again
  // before use.
  if (cw != wWidth || ch != wHeight) fNeedResize = true;
  if (Killed()) return;

  if (fNeedResize) {
    if (fOutput->ClientSize(fTV, &cw, &ch)) {
      wWidth = cw;
      wHeight = ch;
      if (fDevice) {
        ReleaseSizeObjects();
        // Size objects go first; a failed Reset drops the device so it is rebuilt below.
        if (!fDevice->Reset(cw, ch)) ReleaseDevice();
      }
    }
    fNeedResize = false;
  }
  if (wWidth <= 0 || wHeight <= 0) return;  // nothing to draw into (minimised)

  // A failure here does not switch to software; the path stays GL.
  if (!fDevice && InitDevice(false) == 1) return;  // the next presentation tries again

  // After a resize or a new device these names are zero, so geometry, window texture and shader
  // are rebuilt lazily.
  if (!VB || !TEXTURE) InitGeometry();
  if (!sil_ps) InitShader();

  // A repeated frame reuses the last upload when one exists; a skipped or failed upload also skips
  // the stretch, leaving the window texture's last picture.
  bool upload = !repeats || !fOffY;
  if (upload) upload = Upload(sample, size);
  if (Killed()) return;

  if (TEXTURE) {
    if (Killed()) return;
    if (upload) Stretch();
  }

  if (Killed()) return;
  // Draw runs even when nothing new was stretched, redrawing the window texture.
  Draw();
  if (Killed()) return;
  if (fDevice->Present()) ++fPresentations;
}

// Rebuilds the warped vertex strip for the window size and a window-sized texture attached to fFbo
// as the stretch target. Deleting fOffY too means the next frame uploads even when it repeats.
void TfrmRenderer::InitGeometry() {
  if (Killed() || !fDevice) return;
  if (fFbo) glDeleteFramebuffers(1, &fFbo);
  fFbo = 0;
  DeleteTexture(TEXTURE);
  DeleteTexture(fOffY);
  DeleteTexture(fOffUV);
  DeleteBuffer(VB);

  const int w = wWidth;
  const int h = wHeight;
  int frameWidth;
  int frameHeight;
  {
    std::lock_guard params(fParamLock);
    frameWidth = fWidth;
    frameHeight = fHeight;
  }
  const double k = WarpStrength(fDisplayMode, frameWidth, frameHeight);
  const TStrip strip = BuildStrip(w, h, k);
  if (Killed()) return;
  glGenBuffers(1, &VB);
  glBindBuffer(GL_ARRAY_BUFFER, VB);
  // sizeof strip is the size of the whole vertex array.
  glBufferData(GL_ARRAY_BUFFER, sizeof strip, strip.data(), GL_DYNAMIC_DRAW);

  TEXTURE = MakeTexture(GL_RGBA8, w, h, GL_BGRA);
  glGenFramebuffers(1, &fFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TEXTURE, 0);
  // On an incomplete framebuffer TEXTURE is left zero, so the next frame calls InitGeometry again.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fFbo);
    fFbo = 0;
    DeleteTexture(TEXTURE);
    return;
  }
  // Black until the first stretch.
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Stretch and Draw use this recorded size as their viewport.
  fTexWidth = w;
  fTexHeight = h;
}

void TfrmRenderer::InitShader() {
  if (!fDevice || Killed()) return;
  DeleteProgram(sil_ps);
  const bool v330 = fVariant == 330;
  const char* vs = v330 ? "VS3" : "VS2";
  sil_ps = BuildProgram(vs, v330 ? "PS3" : "PS2");
  // fShaderVariant stays 0 when the adjusting program fails, and the plain program is used
  // instead.
  fShaderVariant = sil_ps ? fVariant : 0;
  if (!sil_ps) sil_ps = BuildProgram(vs, v330 ? "PLAIN3" : "PLAIN2");  // unadjusted
  if (Killed() || !sil_ps) return;
  glUseProgram(sil_ps);
  // Uniforms missing from the program get location -1; the later >= 0 checks skip them.
  glUniform1i(glGetUniformLocation(sil_ps, "S0"), 0);
  for (int i = 0; i < 9; ++i) {
    const std::string name = "c[" + std::to_string(i) + "]";
    fConstLoc[i] = glGetUniformLocation(sil_ps, name.c_str());
  }
  fTargetLoc = glGetUniformLocation(sil_ps, "target");
  if (fConstLoc[kRegSampleOffset] >= 0)
    glUniform4f(fConstLoc[kRegSampleOffset], kSharpenTapOffset, kSharpenTapOffset, 0, 0);
  // Forces the next UploadConstants to send every set constant to the new program even if none
  // changed.
  fConstantsDirty = true;
}

void TfrmRenderer::UploadConstants() {
  TConstant values[9];
  bool changed;
  {
    std::lock_guard params(fParamLock);
    // A snapshot under the lock; the GL calls run after it is released.
    std::memcpy(values, pss, sizeof values);
    changed = fParamDirty;
    fParamDirty = false;
  }
  if (!changed && !fConstantsDirty) return;
  fConstantsDirty = false;
  // Only registers that were set (count > 0) and exist in the program are sent, in the vector's
  // first component.
  for (int idx = kFirstPictureRegister; idx <= kLastPictureRegister; ++idx)
    if (values[idx].count > 0 && fConstLoc[idx] >= 0)
      glUniform4f(fConstLoc[idx], values[idx].value, 0, 0, 0);
}

bool TfrmRenderer::Upload(const BYTE* sample, LONG size) {
  const int w = fWidth;
  const int h = fHeight;
  const bool nv12 = NV12;
  // The required size comes from the layout and frame size; null, zero-size or short samples are
  // skipped.
  const std::int64_t need = FrameBytes(nv12 ? TFrameLayout::Nv12 : TFrameLayout::Rgb32, w, h);
  if (!sample || need == 0 || size < need) return false;  // skipped: the texture keeps its picture
  // A change of layout or size frees the offscreen textures so they are recreated below.
  if (fOffY && (fOffIsNV12 != nv12 || fOffWidth != w || fOffHeight != h)) {
    DeleteTexture(fOffY);
    DeleteTexture(fOffUV);
  }
  const int chromaRows = Nv12Rows(h) - h;
  const int chromaWidth = w / 2;
  if (!fOffY) {
    if (nv12) {
      fOffY = MakeTexture(GL_R8, w, h, GL_RED);
      // Zero chroma sizes are widened to a 1x1 texture so it can still be created.
      fOffUV = MakeTexture(GL_RG8, chromaWidth > 0 ? chromaWidth : 1,
                           chromaRows > 0 ? chromaRows : 1, GL_RG);
    } else {
      fOffY = MakeTexture(GL_RGBA8, w, h, GL_BGRA);
    }
    fOffIsNV12 = nv12;
    fOffWidth = w;
    fOffHeight = h;
  }
  // Rows are tightly packed, so alignment 1 with a row length of w pixels.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
  glBindTexture(GL_TEXTURE_2D, fOffY);
  if (nv12) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, sample);
    // The interleaved chroma plane starts right after the w*h luma bytes.
    const BYTE* chroma = sample + static_cast<std::size_t>(w) * h;
    glBindTexture(GL_TEXTURE_2D, fOffUV);
    if (chromaWidth > 0 && chromaRows > 0) {
      if (w % 2 == 0) {
        // With an even width a row of w bytes is exactly chromaWidth UV pairs.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, chromaWidth);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, chromaWidth, chromaRows, GL_RG, GL_UNSIGNED_BYTE,
                        chroma);
      } else {
        // Rows of an odd width are not a whole number of chroma pairs apart.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Example: width 5 gives 2 UV pairs (4 bytes) per row but rows 5 bytes apart, so each row
        // is sent alone from offset r*5.
        for (int r = 0; r < chromaRows; ++r)
          glTexSubImage2D(GL_TEXTURE_2D, 0, 0, r, chromaWidth, 1, GL_RG, GL_UNSIGNED_BYTE,
                          chroma + static_cast<std::size_t>(r) * w);
      }
    }
  } else {
    // Rows as they come (bottom-up); the stretch turns them the right way.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, sample);
  }
  // Reset so later uploads start from the default row length.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  ++fUploads;
  return true;
}

void TfrmRenderer::Stretch() {
  // The fitted rectangle is computed within the window texture; clearing the whole texture first
  // leaves the surrounding bars black.
  const RECT rc = FittingRect(fTexWidth, fTexHeight, fAspectRatio, fDisplayMode);
  glBindFramebuffer(GL_FRAMEBUFFER, fFbo);
  glViewport(0, 0, fTexWidth, fTexHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLuint program = fOffIsNV12 ? fStretchNv12 : fStretchRgb;
  // With no program or an empty rectangle the texture stays black.
  if (program && rc.right > rc.left && rc.bottom > rc.top) {
    // The window texture's first row is the picture's top row.
    glViewport(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    glUseProgram(program);
    // flipV is 1 only for RGB, whose rows arrive bottom-up.
    glUniform1f(glGetUniformLocation(program, "flipV"), fOffIsNV12 ? 0.0f : 1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fOffY);
    if (fOffIsNV12) {
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, fOffUV);
      glActiveTexture(GL_TEXTURE0);
      glUniform1i(glGetUniformLocation(program, "planeY"), 0);
      glUniform1i(glGetUniformLocation(program, "planeUV"), 1);
      const TYuvMatrix m = YuvToRgbMatrix(IsHdFrame(fOffWidth, fOffHeight));
      glUniformMatrix3fv(glGetUniformLocation(program, "yuvToRgb"), 1, GL_TRUE, m.rows);
      glUniform3fv(glGetUniformLocation(program, "yuvOffset"), 1, m.offset);
    } else {
      glUniform1i(glGetUniformLocation(program, "frame"), 0);
    }
    // The strip's attributes are turned off and the quad buffer feeds kCorner, two floats per
    // corner.
    glDisableVertexAttribArray(kPosition);
    glDisableVertexAttribArray(kDiffuse);
    glDisableVertexAttribArray(kTexcoord);
    glBindBuffer(GL_ARRAY_BUFFER, fQuad);
    glEnableVertexAttribArray(kCorner);
    glVertexAttribPointer(kCorner, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Counted even when only the clear took place.
  ++fStretches;
}

void TfrmRenderer::Draw() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Draws into the window's framebuffer; if any object is missing the window just shows black.
  glViewport(0, 0, fTexWidth, fTexHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!sil_ps || !VB || !TEXTURE) return;
  glUseProgram(sil_ps);
  UploadConstants();
  if (fTargetLoc >= 0)
    glUniform2f(fTargetLoc, static_cast<float>(fTexWidth), static_cast<float>(fTexHeight));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TEXTURE);
  glBindBuffer(GL_ARRAY_BUFFER, VB);
  glDisableVertexAttribArray(kCorner);
  glEnableVertexAttribArray(kPosition);
  glEnableVertexAttribArray(kDiffuse);
  glEnableVertexAttribArray(kTexcoord);
  // Each strip vertex gives 4 floats of position, 4 normalised bytes of colour and 2 floats of
  // texture coordinates.
  constexpr GLsizei stride = sizeof(TStripVertex);
  glVertexAttribPointer(kPosition, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(TStripVertex, x)));
  glVertexAttribPointer(kDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(TStripVertex, diffuse)));
  glVertexAttribPointer(kTexcoord, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(TStripVertex, u)));
  if (Killed()) return;
  // A triangle strip of N triangles takes N + 2 vertices.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, kStripTriangles + 2);
}

void TfrmRenderer::PresentSoftware(const BYTE* sample, LONG size) {
  std::unique_lock lock(FLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    ++fBusySkips;
    return;
  }
  if (Killed()) return;
  // There is no device here, so a pending request is adopted directly.
  AdoptRequest();
  int cw = 0;
  int ch = 0;
  if (!fOutput->ClientSize(fTV, &cw, &ch) || cw <= 0 || ch <= 0) return;
  const int stride = DibRowBytes(cw, 24);
  // Zero-filled for each frame, so a missing or short sample blits black.
  fSoftBitmap.assign(static_cast<std::size_t>(stride) * ch, 0);
  const std::int64_t need = FrameBytes(TFrameLayout::Rgb24, fWidth, fHeight);
  if (sample && need > 0 && size >= need)
    ScaleBgr24(sample, fWidth, fHeight, fSoftBitmap.data(), cw, ch, stride);
  if (Killed()) return;
  if (fOutput->BlitBgr24(fTV, fSoftBitmap.data(), cw, ch, stride)) ++fPresentations;
}
