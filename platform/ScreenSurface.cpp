#include "platform/ScreenSurface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/FrameConverter.h"
#include "platform/Log.h"
#include "platform/QueuedCall.h"
#include "platform/VideoPicture.h"

// State shared by the surface object (any thread) and its window (GUI
// thread). The window keeps it alive, so it outlives the window whatever
// order the two are destroyed in.
struct SurfaceCore {
    mutable std::mutex lock;
    SurfaceState state;  // guarded by lock

    std::atomic<bool> syncPending{false};  // one queued window update is on its way
    std::atomic<bool> closed{false};       // the surface object is gone: no new window
    std::atomic<uint64_t> paints{0};       // written by the window's paint (GUI thread)
    QPointer<QWindow> window;              // GUI thread only

    std::mutex observerLock;
    std::function<void()> observer;  // guarded by observerLock
    std::atomic<bool> hasObserver{false};
};

int64_t FrameIntervalNs(const QScreen* screen) {
    double hz = screen ? screen->refreshRate() : 0.0;
    if (!(hz >= 1.0))
        hz = 60.0;
    return static_cast<int64_t>(std::llround(1e9 / hz));
}

namespace {

// Positions are kept where QRect's int arithmetic cannot overflow.
constexpr int kMaxPosition = 1 << 24;

class SurfaceWindow final : public QRasterWindow {
  public:
    explicit SurfaceWindow(std::shared_ptr<SurfaceCore> core) : m_core(std::move(core)) {
        m_deferred.setSingleShot(true);
        m_deferred.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_deferred, &QTimer::timeout, this, [this] { update(); });
    }

    // Asks for a paint, at most one per display frame: the platform may
    // deliver update requests much faster than the display refreshes (a few
    // milliseconds apart on X11 without a compositor and offscreen). Within
    // one refresh interval of the last paint the request waits for the rest
    // of that interval; the paint then shows the state of that moment, so
    // the latest change is never lost, only folded into the next frame.
    void RequestPaint() {
        const int64_t interval = FrameIntervalNs(screen());
        const int64_t since = m_lastPaint.isValid() ? m_lastPaint.nsecsElapsed() : interval;
        if (since >= interval) {
            m_deferred.stop();
            update();
        } else if (!m_deferred.isActive()) {
            // Rounded up: a paint never comes before the interval is over.
            m_deferred.start(static_cast<int>((interval - since + 999'999) / 1'000'000));
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        m_lastPaint.start();
        m_core->paints.fetch_add(1);
        SurfaceState snapshot;
        {
            std::lock_guard<std::mutex> g(m_core->lock);
            snapshot = m_core->state;
        }
        QPainter painter(this);
        ScreenSurface::Compose(painter, QRect(QPoint(0, 0), size()), snapshot);
    }

  private:
    std::shared_ptr<SurfaceCore> m_core;
    QElapsedTimer m_lastPaint;  // GUI thread: started by every paint
    QTimer m_deferred;          // GUI thread: a paint request waiting for the next frame
};

Qt::WindowFlags FlagsFor(bool kiosk) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::WindowTransparentForInput;
    if (kiosk)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// GUI thread: creates the window on first use and brings it up to date.
void SyncWindow(const std::shared_ptr<SurfaceCore>& core) {
    core->syncPending.store(false);
    if (core->closed.load())
        return;
    QString title;
    QRect geometry;
    bool visible, kiosk;
    {
        std::lock_guard<std::mutex> g(core->lock);
        title = core->state.title;
        geometry = core->state.geometry;
        visible = core->state.visible;
        kiosk = core->state.kiosk;
    }
    if (!core->window)
        core->window = new SurfaceWindow(core);
    auto* window = static_cast<SurfaceWindow*>(core->window.data());
    if (window->flags() != FlagsFor(kiosk)) {
        window->setFlags(FlagsFor(kiosk));
        if (kiosk)
            window->setCursor(Qt::BlankCursor);
        else
            window->unsetCursor();
    }
    if (window->title() != title)
        window->setTitle(title);
    if (!geometry.isEmpty() && window->geometry() != geometry)
        window->setGeometry(geometry);
    if (visible && !geometry.isEmpty()) {
        if (!window->isVisible())
            window->show();
    } else if (window->isVisible()) {
        window->hide();
    }
    window->RequestPaint();
}

// Any thread: at most one queued update is outstanding; later changes ride on it.
void RequestSync(const std::shared_ptr<SurfaceCore>& core) {
    if (core->syncPending.exchange(true))
        return;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) {
        core->syncPending.store(false);  // no GUI: the surface only composes on request
        return;
    }
    QueuedCallScope queued;
    QMetaObject::invokeMethod(
        app, [core] { SyncWindow(core); }, Qt::QueuedConnection);
}

void NotifyObserver(SurfaceCore& core) {
    if (!core.hasObserver.load())
        return;
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> g(core.observerLock);
        observer = core.observer;
    }
    if (observer)
        observer();
}

int ClampAlpha(int alpha) {
    return std::clamp(alpha, 0, 255);
}
QColor OpaqueRgb(const QColor& colour) {
    return QColor(colour.red(), colour.green(), colour.blue());
}
bool ValidSlot(int slot) {
    return slot == 0 || slot == 1;
}

// Smooth scaling only when the sizes differ: the hint alone makes Qt's 1:1
// blends with opacity much slower.
void DrawStretched(QPainter& painter, const QRect& target, const QImage& image) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, image.size() != target.size());
    painter.drawImage(target, image);
}

// A layer that hides everything below it.
bool Covers(const SurfaceLayer& layer) {
    if (layer.alpha < 255)
        return false;
    return layer.fill.isValid() || layer.picture ||
           (!layer.frame.isNull() && !layer.frame.hasAlphaChannel());
}

// Each painting thread converts decoded frames with its own converter.
FrameConverter& PaintConverter() {
    static thread_local FrameConverter converter;
    return converter;
}

// A decoded frame that covers the window is converted straight into the
// picture being painted (the window's backing store, or a grab): no
// intermediate image, no copy. Only where nothing but a plain offset lies
// between the painter and an image it may write.
bool DrawDirect(QPainter& painter, const QRect& target, const VideoPicture& picture) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || painter.hasClipping() ||
        image->devicePixelRatio() != 1.0 || !image->isDetached())
        return false;
    const QRect rect = target.translated(qRound(t.dx()), qRound(t.dy()));
    return PaintConverter().ConvertInto(picture.Frame(), *image, rect);
}

void DrawPicture(QPainter& painter, const QRect& target, const VideoPicture& picture, bool bottom) {
    if (bottom && DrawDirect(painter, target, picture))
        return;
    const QImage image = PaintConverter().Convert(picture.Frame(), target.size());
    if (!image.isNull())
        DrawStretched(painter, target, image);
}

void DrawLayer(QPainter& painter, const QRect& target, const SurfaceLayer& layer, bool bottom) {
    if (!layer.HasContent() || layer.alpha <= 0)
        return;
    // The bottom-most drawn layer covers the window: copy it, no blending.
    painter.setCompositionMode(bottom ? QPainter::CompositionMode_Source
                                      : QPainter::CompositionMode_SourceOver);
    painter.setOpacity(bottom ? 1.0 : layer.alpha / 255.0);
    if (layer.fill.isValid())
        painter.fillRect(target, layer.fill);
    else if (layer.picture)
        DrawPicture(painter, target, *layer.picture, bottom);
    else
        DrawStretched(painter, target, layer.frame);
}

}  // namespace

QSize CapSurfaceSize(const QSize& requested) {
    int64_t w = std::clamp(requested.width(), 0, kMaxSurfaceSide);
    int64_t h = std::clamp(requested.height(), 0, kMaxSurfaceSide);
    if (w * h > kMaxSurfacePixels) {
        double f = std::sqrt(static_cast<double>(kMaxSurfacePixels) / static_cast<double>(w * h));
        w = std::max<int64_t>(1, static_cast<int64_t>(std::floor(static_cast<double>(w) * f)));
        h = std::max<int64_t>(1, static_cast<int64_t>(std::floor(static_cast<double>(h) * f)));
        while (w * h > kMaxSurfacePixels) --(w > h ? w : h);
    }
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

QString SurfaceLimitText() {
    return QStringLiteral("%1x%1, %2 pixels").arg(kMaxSurfaceSide).arg(kMaxSurfacePixels);
}

ScreenSurface::ScreenSurface(const QString& title) : m_core(std::make_shared<SurfaceCore>()) {
    m_core->state.title = title;
    RequestSync(m_core);  // creates the window on the GUI thread
}

ScreenSurface::~ScreenSurface() {
    m_core->closed.store(true);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    std::shared_ptr<SurfaceCore> core = m_core;
    auto destroy = [core] { delete core->window.data(); };
    if (QThread::currentThread() == app->thread()) {
        destroy();
    } else {
        QueuedCallScope queued;
        QMetaObject::invokeMethod(app, destroy, Qt::QueuedConnection);
    }
}

template <typename F>
void ScreenSurface::Change(F&& apply) {
    bool changed;
    {
        std::lock_guard<std::mutex> g(m_core->lock);
        changed = apply(m_core->state);
    }
    if (!changed)
        return;
    RequestSync(m_core);
    NotifyObserver(*m_core);
}

bool ScreenSurface::SetGeometry(const QRect& rect) {
    QString title = State().title;
    if (rect.width() <= 0 || rect.height() <= 0) {
        SystemLog(QtWarningMsg, "Surface size %1x%2 ignored: %3", rect.width(), rect.height(),
                  title);
        return false;
    }
    QSize size = CapSurfaceSize(rect.size());
    if (size != rect.size()) {
        SystemLog(QtWarningMsg, "Surface size %1x%2 capped to %3x%4 (limit %5): %6", rect.width(),
                  rect.height(), size.width(), size.height(), SurfaceLimitText(), title);
    }
    QPoint at(std::clamp(rect.x(), -kMaxPosition, kMaxPosition),
              std::clamp(rect.y(), -kMaxPosition, kMaxPosition));
    QRect wanted(at, size);
    Change([&](SurfaceState& s) {
        if (s.geometry == wanted)
            return false;
        s.geometry = wanted;
        return true;
    });
    return true;
}

void ScreenSurface::Show() {
    Change([](SurfaceState& s) { return !std::exchange(s.visible, true); });
}

void ScreenSurface::Hide() {
    Change([](SurfaceState& s) { return std::exchange(s.visible, false); });
}

void ScreenSurface::SetTitle(const QString& title) {
    Change([&](SurfaceState& s) {
        if (s.title == title)
            return false;
        s.title = title;
        return true;
    });
}

void ScreenSurface::SetKiosk(bool on) {
    Change([on](SurfaceState& s) { return std::exchange(s.kiosk, on) != on; });
}

void ScreenSurface::SetStacking(int state) {
    Change([state](SurfaceState& s) { return std::exchange(s.stacking, state) != state; });
}

void ScreenSurface::SetLayerAlpha(int slot, int alpha) {
    if (!ValidSlot(slot))
        return;
    alpha = ClampAlpha(alpha);
    Change([&](SurfaceState& s) { return std::exchange(s.layers[slot].alpha, alpha) != alpha; });
}

void ScreenSurface::SetVideoLayers(int state, int alpha0, int alpha1) {
    alpha0 = ClampAlpha(alpha0);
    alpha1 = ClampAlpha(alpha1);
    Change([&](SurfaceState& s) {
        bool changed =
            s.stacking != state || s.layers[0].alpha != alpha0 || s.layers[1].alpha != alpha1;
        s.stacking = state;
        s.layers[0].alpha = alpha0;
        s.layers[1].alpha = alpha1;
        return changed;
    });
}

void ScreenSurface::FillLayer(int slot, const QColor& colour) {
    if (!ValidSlot(slot))
        return;
    // An invalid colour has components 0: it fills black.
    QColor fill = OpaqueRgb(colour);
    Change([&](SurfaceState& s) {
        s.layers[slot].fill = fill;
        s.layers[slot].frame = QImage();
        s.layers[slot].picture.reset();
        return true;
    });
}

void ScreenSurface::SetFrame(int slot, const QImage& frame) {
    if (!ValidSlot(slot))
        return;
    Change([&](SurfaceState& s) {
        s.layers[slot].frame = frame;
        s.layers[slot].picture.reset();
        s.layers[slot].fill = QColor();
        return true;
    });
}

void ScreenSurface::SetPicture(int slot, std::shared_ptr<const VideoPicture> picture) {
    if (!ValidSlot(slot) || !picture)
        return;
    Change([&](SurfaceState& s) {
        s.layers[slot].picture = std::move(picture);
        s.layers[slot].frame = QImage();
        s.layers[slot].fill = QColor();
        return true;
    });
}

void ScreenSurface::ClearFrame(int slot) {
    if (!ValidSlot(slot))
        return;
    Change([&](SurfaceState& s) {
        if (!s.layers[slot].HasContent())
            return false;
        s.layers[slot].frame = QImage();
        s.layers[slot].picture.reset();
        s.layers[slot].fill = QColor();
        return true;
    });
}

void ScreenSurface::SetBlankColor(const QColor& colour) {
    QColor blank = OpaqueRgb(colour);
    Change([&](SurfaceState& s) { return std::exchange(s.blank, blank) != blank; });
}

void ScreenSurface::SetOverlay(const QImage& overlay) {
    Change([&](SurfaceState& s) {
        if (s.overlay.isNull() && overlay.isNull())
            return false;
        s.overlay = overlay;
        return true;
    });
}

QRect ScreenSurface::Geometry() const {
    std::lock_guard<std::mutex> g(m_core->lock);
    return m_core->state.geometry;
}

int ScreenSurface::Stacking() const {
    std::lock_guard<std::mutex> g(m_core->lock);
    return m_core->state.stacking;
}

int ScreenSurface::LayerAlpha(int slot) const {
    if (!ValidSlot(slot))
        return 0;
    std::lock_guard<std::mutex> g(m_core->lock);
    return m_core->state.layers[slot].alpha;
}

SurfaceState ScreenSurface::State() const {
    std::lock_guard<std::mutex> g(m_core->lock);
    return m_core->state;
}

QImage ScreenSurface::Grab() const {
    SurfaceState s = State();
    if (s.geometry.isEmpty())
        return QImage();
    QImage image(s.geometry.size(), QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    QPainter painter(&image);
    Compose(painter, image.rect(), s);
    return image;
}

void ScreenSurface::Compose(QPainter& painter, const QRect& target, const SurfaceState& s) {
    const bool oneOnTop = s.stacking == stacking::SlotOneOnTop;
    const SurfaceLayer* order[2] = {&s.layers[oneOnTop ? 0 : 1], &s.layers[oneOnTop ? 1 : 0]};
    // Start at the highest layer that hides everything below it; nothing under
    // it is drawn (0 = blank colour, 1 = lower video, 2 = upper video).
    int first = Covers(*order[1]) ? 2 : Covers(*order[0]) ? 1 : 0;
    painter.save();
    if (first == 0) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(target, s.blank);
    }
    for (int i = std::max(first, 1); i <= 2; ++i)
        DrawLayer(painter, target, *order[i - 1], i == first);
    if (!s.overlay.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        DrawStretched(painter, target, s.overlay);
    }
    painter.restore();
}

uint64_t ScreenSurface::PaintCount() const {
    return m_core->paints.load();
}

void ScreenSurface::SetChangeObserver(std::function<void()> observer) {
    std::lock_guard<std::mutex> g(m_core->observerLock);
    m_core->hasObserver.store(static_cast<bool>(observer));
    m_core->observer = std::move(observer);
}

QWindow* ScreenSurface::Window() const {
    return m_core->window.data();
}
