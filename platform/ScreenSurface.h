#pragma once
// What one screen shows: a frameless top-level window on the screen's
// rectangle that composes, bottom to top,
//   - the blank colour (the screen's wipe colour),
//   - the two video layers (slot 0 and slot 1) in their stacking order, each
//     with its own opacity and either its latest video frame or a wipe fill,
//   - the overlay (a premultiplied ARGB picture stretched to the window).
//
// Every operation may be called from any thread and never waits for the GUI
// thread: the state is swapped under a mutex and one queued call brings the
// window up to date, and the window paints at most once per refresh interval
// of its screen (60 Hz when unknown) however many changes arrive, each paint
// showing the latest state. The window itself lives on the GUI thread; it
// is created and destroyed there by queued calls, and the shared state it
// paints from outlives it.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class QScreen;
class VideoPicture;
class QWindow;
struct SurfaceCore;

// Stacking states: which video layer is the upper one.
namespace stacking {
constexpr int SlotZeroOnTop = 0;
constexpr int SlotOneOnTop = 1;
constexpr int Unset = 9999;  // not yet stacked: the next restack is a full one
}  // namespace stacking

// Size limits of a surface and of an overlay picture: no side above 16384
// pixels and no more than the pixels of 8K UHD (7680x4320, or a row of four
// 4K screens: 127 MiB at 32 bits) in all. A screen holds several pictures
// of its size (overlay, converted frames, the window's backing store) and
// there may be 32 screens, so the limit keeps a mistyped size from costing
// gigabytes.
constexpr int kMaxSurfaceSide = 16384;
constexpr int64_t kMaxSurfacePixels = 7680LL * 4320;

// One refresh interval of `screen` in nanoseconds (a window paints at most
// once per interval); 60 Hz when the platform does not know the rate.
int64_t FrameIntervalNs(const QScreen* screen);

// The largest size within both limits, keeping the aspect ratio when the
// pixel count has to shrink. Sizes within the limits are returned unchanged.
QSize CapSurfaceSize(const QSize& requested);
// Text of the limits for log lines: "16384x16384, 33177600 pixels".
QString SurfaceLimitText();

struct SurfaceLayer {
    QImage frame;  // latest video frame (any format), stretched to the window
    // or the latest decoded frame, converted and scaled where it is painted
    std::shared_ptr<const VideoPicture> picture;
    QColor fill;    // wipe fill (opaque rgb); when valid it is shown instead of the frame
    int alpha = 0;  // opacity 0..255
    bool HasContent() const { return fill.isValid() || !frame.isNull() || picture; }
};

struct SurfaceState {
    QString title;
    QRect geometry;  // desktop pixels; empty until a valid size was given
    bool visible = false;
    bool kiosk = false;  // above other windows, blank cursor
    int stacking = stacking::Unset;
    SurfaceLayer layers[2];
    QColor blank{0, 0, 0};  // opaque rgb
    QImage overlay;         // premultiplied ARGB; null = nothing over the video
};

class ScreenSurface {
  public:
    explicit ScreenSurface(const QString& title = QString());
    ~ScreenSurface();
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    // Any thread. A non-positive size is ignored (returns false) and an
    // oversized one is capped; both are logged.
    bool SetGeometry(const QRect& rect);
    void Show();
    void Hide();
    void SetTitle(const QString& title);
    void SetKiosk(bool on);

    // Video layers. Slots other than 0 and 1 are ignored; alphas are clamped.
    void SetStacking(int state);
    void SetLayerAlpha(int slot, int alpha);
    // Stacking and both alphas in one change, so no picture shows a half-done restack.
    void SetVideoLayers(int state, int alpha0, int alpha1);
    void FillLayer(int slot, const QColor& colour);  // rgb only; replaces the frame
    void SetFrame(int slot, const QImage& frame);    // replaces the fill
    // A decoded frame, painted opaque (replaces the fill and any frame).
    void SetPicture(int slot, std::shared_ptr<const VideoPicture> picture);
    void ClearFrame(int slot);                 // the layer shows nothing
    void SetBlankColor(const QColor& colour);  // rgb only
    void SetOverlay(const QImage& overlay);    // null clears it

    // Readers (any thread).
    QRect Geometry() const;
    int Stacking() const;
    int LayerAlpha(int slot) const;
    SurfaceState State() const;

    // The picture as the window paints it, from the current state: null while
    // the surface has no size.
    QImage Grab() const;
    // The one painting routine of the window and of Grab().
    static void Compose(QPainter& painter, const QRect& target, const SurfaceState& state);

    // Paints done by the window so far.
    uint64_t PaintCount() const;
    // Called on the changing thread after every change of what is shown
    // (tests and measurements); must not call setters of this surface.
    void SetChangeObserver(std::function<void()> observer);
    // GUI thread only: the window, or nullptr before the queued creation ran.
    QWindow* Window() const;

  private:
    template <typename F>
    void Change(F&& apply);

    std::shared_ptr<SurfaceCore> m_core;
};
