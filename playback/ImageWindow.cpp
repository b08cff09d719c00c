/*
 * Composes one screen's overlay picture. Setters replace the image layer, the colour layer or the
 * text attributes, and RenderOverlay snapshots them, draws the background and the text into a
 * newly allocated premultiplied picture, and hands that picture to the ScreenSurface. Each layer
 * change other than a fade step increments m_generation, which a colour fade compares to learn
 * whether its steps still apply. m_renderSeq and m_shownSeq stop an older, slower render from
 * replacing a newer picture. Large buffers are built outside m_lock and swapped in, and replaced
 * buffers are swapped into locals so they are freed after the lock is released.
 */
#include "playback/ImageWindow.h"

#include <QImageReader>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/FixedPitchFont.h"
#include "platform/Log.h"
#include "platform/ScreenSurface.h"

namespace {

// A picture of `size` filled with one colour; null when it cannot be allocated.
QImage FilledLayer(const QSize& size, const QColor& colour) {
    // An empty size, such as an overlay whose constructor size was refused and left at 0x0, gives
    // a null layer, which callers treat as an allocation failure.
    if (size.isEmpty())
        return QImage();
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    if (!layer.isNull())
        layer.fill(colour);  // premultiplies
    return layer;
}

int Channel(int value) {
    return std::clamp(value, 0, 255);
}

void DrawBackground(QImage& picture, const QImage& background) {
    QPainter painter(&picture);
    // Source mode writes pixels as they are instead of blending them over the freshly allocated
    // picture, whose contents are undefined. For the same reason the stretched path fills with
    // transparent first, so a null background leaves a fully transparent picture.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (background.size() == picture.size()) {
        painter.drawImage(0, 0, background);  // a plain copy
        return;
    }
    painter.fillRect(picture.rect(), Qt::transparent);
    if (background.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.rect(), background);
}

// The font at `scale`; false when the scaled size is not a usable one.
bool ScaledFont(QFont& font, double scale) {
    // A positive point size means a point-sized font; otherwise pixelSize is used. Example: 32 pt
    // at scale 1.5 becomes 48 pt, while a 20 px font at scale 0.04 gives 0.8 px, below 1, so no
    // text is drawn. The !(size > 0) form also rejects a NaN scale.
    if (font.pointSizeF() > 0) {
        double size = font.pointSizeF() * scale;
        if (!(size > 0))
            return false;
        font.setPointSizeF(std::min(size, ImageWindow::kMaxFontSize));
        return true;
    }
    double size = font.pixelSize() * scale;
    if (!(size >= 1))
        return false;
    font.setPixelSize(static_cast<int>(std::min(size, ImageWindow::kMaxFontSize)));
    return true;
}

void DrawText(QImage& picture, const OverlayText& t) {
    if (t.text.isEmpty())
        return;
    QFont font = t.font;
    if (!ScaledFont(font, t.scale))
        return;
    QRect area = ImageWindow::TextArea(t.rect, picture.size());
    if (area.isEmpty())
        return;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(t.colour);
    painter.drawText(QRectF(area), t.text, QTextOption(Qt::Alignment(t.alignment)));
}

}  // namespace

QFont DefaultOverlayFont() {
    return FixedPitchFont(32);
}

ImageWindow::ImageWindow(ScreenSurface* window, int width, int height) : m_window(window) {
    m_text.font = DefaultOverlayFont();
    ResizeOverlay(width, height);
}

ImageWindow::~ImageWindow() = default;

bool ImageWindow::ResizeOverlay(int width, int height) {
    if (width <= 0 || height <= 0) {
        SystemLog(QtWarningMsg, "Overlay size %1x%2 ignored", width, height);
        return false;
    }
    QSize size = CapSurfaceSize(QSize(width, height));
    if (size != QSize(width, height)) {
        SystemLog(QtWarningMsg, "Overlay size %1x%2 capped to %3x%4 (limit %5)", width, height,
                  size.width(), size.height(), SurfaceLimitText());
    }
    std::lock_guard<std::mutex> g(m_lock);
    m_width = size.width();
    m_height = size.height();
    return true;
}

int ImageWindow::Width() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_width;
}

int ImageWindow::Height() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_height;
}

uint64_t ImageWindow::LayerGeneration() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_generation;
}

uint64_t ImageWindow::SetColorLayer(int mode, int alpha, int red, int green, int blue,
                                    uint64_t onlyFrom, bool* superseded) {
    if (superseded)
        *superseded = false;
    // Example: mode 1 with alpha 300 gives a = 255 by clamping, mode 3 always gives 255, and mode
    // 2 or any other value gives 0.
    int a = mode == kColorAlpha ? Channel(alpha) : mode == kColorOpaque ? 255 : 0;
    QColor colour(Channel(red), Channel(green), Channel(blue), a);
    QSize size;
    {
        std::lock_guard<std::mutex> g(m_lock);
        size = QSize(m_width, m_height);
    }
    // The layer is filled outside m_lock because a full-size fill can be slow. If the size changes
    // meanwhile, the layer is only stretched when drawn.
    QImage layer = FilledLayer(size, colour);
    QImage oldImage;  // released after the lock
    {
        // The colour and the layer it belongs to change together, so a fade
        // step of this generation always fills with this colour.
        std::lock_guard<std::mutex> g(m_lock);
        // A generation that moved on since the fade was requested refuses the change. The freshly
        // filled layer is then discarded and the layers stay as they are.
        if (onlyFrom != kNoGeneration && m_generation != onlyFrom) {
            if (superseded)
                *superseded = true;
            return kNoGeneration;  // the new layer is released after the lock
        }
        // The rgb is stored before the allocation check, so LastColor reports it even when
        // allocation failed and the generation did not move.
        m_lastRed = static_cast<uint8_t>(colour.red());
        m_lastGreen = static_cast<uint8_t>(colour.green());
        m_lastBlue = static_cast<uint8_t>(colour.blue());
        if (!layer.isNull()) {
            std::swap(m_colorLayer, layer);
            // Swapping a null image in drops the image layer, so the colour layer becomes the
            // background. oldImage is declared before the inner guard, so it is freed after the
            // lock.
            std::swap(m_imageLayer, oldImage);
            return ++m_generation;
        }
    }
    SystemLog(QtWarningMsg, "Error calling CreateDIBSection()");
    return kNoGeneration;
}

bool ImageWindow::SetFadeLevel(int level, uint64_t generation) {
    QColor colour;
    QSize size;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // A stale fade returns here before allocating anything. The colour comes from the last
        // SetColorLayer of this generation, with only the alpha taken from level, clamped to
        // 0..255.
        if (m_generation != generation)
            return false;
        colour = QColor(m_lastRed, m_lastGreen, m_lastBlue, Channel(level));
        size = QSize(m_width, m_height);
    }
    QImage layer = FilledLayer(size, colour);
    if (layer.isNull()) {
        SystemLog(QtWarningMsg, "Error calling CreateDIBSection()");
        return false;
    }
    std::lock_guard<std::mutex> g(m_lock);
    // Checked again: the layers may have changed while the layer was filled.
    if (m_generation != generation)
        return false;  // the new layer is released after the lock
    std::swap(m_colorLayer, layer);
    return true;
}

void ImageWindow::ClearLayers() {
    // These locals are declared before the guard, so they are destroyed after it and the old pixel
    // buffers are released outside the lock. The generation bump turns a running colour fade's
    // steps into no-ops.
    QImage oldColor, oldImage;  // released after the lock
    std::lock_guard<std::mutex> g(m_lock);
    std::swap(m_colorLayer, oldColor);
    std::swap(m_imageLayer, oldImage);
    ++m_generation;
}

bool ImageWindow::SetImageLayer(const QImage& image) {
    if (image.isNull())
        return false;
    // The image is converted before the lock is taken, and a failed conversion leaves the layers
    // untouched.
    QImage layer = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) {
        SystemLog(QtWarningMsg, "Error calling CreateDIBSection()");
        return false;
    }
    QImage oldColor;  // released after the lock
    std::lock_guard<std::mutex> g(m_lock);
    std::swap(m_imageLayer, layer);
    std::swap(m_colorLayer, oldColor);
    ++m_generation;
    return true;
}

bool ImageWindow::HasColorLayer() const {
    std::lock_guard<std::mutex> g(m_lock);
    return !m_colorLayer.isNull();
}

bool ImageWindow::HasImageLayer() const {
    std::lock_guard<std::mutex> g(m_lock);
    return !m_imageLayer.isNull();
}

QColor ImageWindow::LastColor() const {
    std::lock_guard<std::mutex> g(m_lock);
    return QColor(m_lastRed, m_lastGreen, m_lastBlue);
}

void ImageWindow::RenderOverlay() {
    QImage background;
    QSize size;
    bool hasLayer;
    uint64_t seq;
    {
        // The picked layer is shared, not copied: it stays alive for this
        // render even when another thread replaces it meanwhile.
        // No layer: the transparent base, which is never allocated.
        std::lock_guard<std::mutex> g(m_lock);
        // seq is taken under the same lock as the layer snapshot, so a higher seq always means a
        // later snapshot.
        hasLayer = !m_imageLayer.isNull() || !m_colorLayer.isNull();
        background = !m_imageLayer.isNull() ? m_imageLayer : m_colorLayer;
        size = QSize(m_width, m_height);
        seq = ++m_renderSeq;
    }
    OverlayText text = TextSettings();
    QImage picture;  // stays null when the overlay shows nothing at all
    // With no layer and no text, the picture stays null and a null picture is handed to the
    // window, so nothing is shown and no buffer is allocated.
    if (hasLayer || !text.text.isEmpty()) {
        if (!size.isEmpty())
            picture = AllocatePicture(size);
        // On allocation failure the method returns before m_shownSeq moves, so the window keeps
        // its last picture.
        if (picture.isNull()) {
            SystemLog(QtWarningMsg, "Error calling CreateDIBSection()");
            return;
        }
        DrawBackground(picture, background);
        DrawText(picture, text);
    }
    std::lock_guard<std::mutex> g(m_lock);
    // Example: renders 5 and 6 begin in that order, and 6 finishes and is shown first. Render 5
    // then finds 5 <= 6 and is dropped, so older layers never overwrite newer ones.
    if (seq <= m_shownSeq)
        return;  // a later render was shown already
    m_shownSeq = seq;
    m_picture = picture;
    if (m_window)
        m_window->SetOverlay(picture);
}

// This is virtual so a derived class can supply the buffer; a null result makes RenderOverlay log
// and keep the previous picture.
QImage ImageWindow::AllocatePicture(const QSize& size) {
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
}

QImage ImageWindow::Picture() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_picture;
}

// Every text setter goes through this, so each edit happens under m_textLock, and a render reads
// one consistent copy through TextSettings.
template <typename F>
void ImageWindow::EditText(F&& edit) {
    std::lock_guard<std::mutex> g(m_textLock);
    edit(m_text);
}

OverlayText ImageWindow::TextSettings() const {
    std::lock_guard<std::mutex> g(m_textLock);
    return m_text;
}

void ImageWindow::SetTextSettings(const OverlayText& settings) {
    OverlayText s = settings;
    // An invalid colour in the settings keeps the current text colour, matching SetTextColor,
    // which refuses invalid colours.
    if (!s.colour.isValid())
        s.colour = TextColor();
    EditText([&](OverlayText& t) { t = s; });
}

QString ImageWindow::Text() const {
    return TextSettings().text;
}
void ImageWindow::SetText(const QString& text) {
    EditText([&](OverlayText& t) { t.text = text; });
}

int ImageWindow::Alignment() const {
    std::lock_guard<std::mutex> g(m_textLock);
    return m_text.alignment;
}
void ImageWindow::SetAlignment(int alignment) {
    EditText([&](OverlayText& t) { t.alignment = alignment; });
}

QColor ImageWindow::TextColor() const {
    std::lock_guard<std::mutex> g(m_textLock);
    return m_text.colour;
}
bool ImageWindow::SetTextColor(const QColor& colour) {
    if (!colour.isValid())
        return false;
    EditText([&](OverlayText& t) { t.colour = colour; });
    return true;
}

QFont ImageWindow::Font() const {
    std::lock_guard<std::mutex> g(m_textLock);
    return m_text.font;
}
void ImageWindow::SetFont(const QFont& font) {
    EditText([&](OverlayText& t) { t.font = font; });
}

QRect ImageWindow::Rect() const {
    std::lock_guard<std::mutex> g(m_textLock);
    return m_text.rect;
}
void ImageWindow::SetRect(const QRect& rect) {
    EditText([&](OverlayText& t) { t.rect = rect; });
}

double ImageWindow::Scale() const {
    std::lock_guard<std::mutex> g(m_textLock);
    return m_text.scale;
}
void ImageWindow::SetScale(double scale) {
    EditText([&](OverlayText& t) { t.scale = scale; });
}

QImage ImageWindow::LoadImageFile(const QString& path) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        SystemLog(QtWarningMsg, "Unable to load image %1: %2", path, reader.errorString());
        return QImage();
    }
    // The image is converted to the premultiplied format that every overlay layer and picture
    // uses.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRect ImageWindow::TextArea(const QRect& rect, const QSize& size) {
    // Computed in 64 bits from the corners and kept where QRect's int
    // arithmetic cannot overflow, whatever rectangle a caller made.
    static constexpr int64_t kLimit = 1 << 24;
    auto bound = [](int64_t v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); };
    const int64_t width = int64_t(rect.right()) - rect.left() + 1;
    const int64_t height = int64_t(rect.bottom()) - rect.top() + 1;
    // Example: a null QRect() has right = left - 1, so its width is 0 and it falls through.
    // QRect(10, 20, 0, 0) on a 640x480 picture falls through the same way and becomes (10, 20,
    // 630, 460).
    if (width > 0 && height > 0)
        return QRect(bound(rect.left()), bound(rect.top()), bound(width), bound(height));
    // This branch needs both coordinates non-zero; a sizeless rectangle with x or y at 0 takes the
    // whole picture.
    if (rect.left() != 0 && rect.top() != 0) {
        int x = bound(rect.left());
        int y = bound(rect.top());
        return QRect(x, y, size.width() - x, size.height() - y);
    }
    return QRect(QPoint(0, 0), size);
}
