#pragma once
// The overlay of one screen: one background layer (the image layer, else the
// colour layer, else the fully transparent base layer) and a text over it,
// composed into a premultiplied ARGB picture of the overlay's size that the
// screen surface shows above the video, stretched to the window. The base
// layer is never allocated: nothing (or only the text) is drawn over
// transparency.
//
// Any thread may change and render the overlay, several at once: the layers
// and the size are guarded by the layer lock, the text attributes by the text
// lock. Lock order: layer lock, then the surface's own lock (a render hands
// its picture over while holding the layer lock, so that pictures are shown
// in the order their renders began).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <mutex>

class ScreenSurface;

// The text attributes of an overlay.
struct OverlayText {
    QString text;                     // empty = no text
    int alignment = 0x24;             // Qt alignment flags: centred both ways
    QColor colour{255, 255, 0, 255};  // opaque yellow
    QFont font;                       // see DefaultOverlayFont()
    QRect rect;                       // text area; null = see TextArea()
    double scale = 1.0;               // multiplies the font's size
};

// "Consolas" 32 pt (FixedPitchFont): a fixed-pitch face where that family is missing.
QFont DefaultOverlayFont();

class ImageWindow {
  public:
    // Colour layer modes: 1 the given alpha, 2 transparent, 3 opaque.
    static constexpr int kColorAlpha = 1;
    static constexpr int kColorTransparent = 2;
    static constexpr int kColorOpaque = 3;
    // Largest font size a scale may produce (points, or pixels for pixel-sized fonts).
    static constexpr double kMaxFontSize = 4000.0;

    // `window` shows the overlay and must outlive it (nullptr: render only).
    ImageWindow(ScreenSurface* window, int width, int height);
    virtual ~ImageWindow();
    ImageWindow(const ImageWindow&) = delete;
    ImageWindow& operator=(const ImageWindow&) = delete;

    // New size (capped like a surface; non-positive sizes are ignored, both
    // logged). The colour and image layers keep their size and are
    // stretched. Returns false when ignored.
    bool ResizeOverlay(int width, int height);
    int Width() const;
    int Height() const;

    // Every change of the layers other than a fade step (SetColorLayer,
    // ClearLayers, SetImageLayer) begins a new layer generation. A colour
    // fade keeps the generation its first layer began, and its steps change
    // nothing once another change came in between: a `clear` or an `image`
    // arriving while a step is on its way is not undone by that step.
    uint64_t LayerGeneration() const;
    // A generation no layers ever have.
    static constexpr uint64_t kNoGeneration = 0;

    // Colour layer of the overlay's size filled with (red, green, blue, a),
    // a = alpha in mode 1, 255 in mode 3, 0 otherwise; drops the image layer.
    // Returns the layer generation it began, or kNoGeneration with the
    // layers unchanged when the layer cannot be allocated (a fade's steps
    // then change nothing). With `onlyFrom` set, nothing changes either
    // when the layers are no longer of that generation (*superseded is then
    // true): a fade asked for before a `clear` does not begin after it.
    uint64_t SetColorLayer(int mode, int alpha, int red, int green, int blue,
                           uint64_t onlyFrom = kNoGeneration, bool* superseded = nullptr);
    // Colour layer of the last colour at opacity `level` (colour fades); the
    // image layer stays. Nothing (false) when the layers are no longer of
    // `generation`.
    bool SetFadeLevel(int level, uint64_t generation);
    void ClearLayers();
    // The picture becomes the image layer (drawn stretched) and the colour
    // layer is dropped. A null picture changes nothing (returns false).
    bool SetImageLayer(const QImage& image);
    bool HasColorLayer() const;
    bool HasImageLayer() const;
    QColor LastColor() const;  // rgb of the last colour layer

    // Composes the layers and the text and hands the picture to the window.
    void RenderOverlay();
    // The last picture handed to the window (null when it shows nothing).
    QImage Picture() const;

    // Text attributes (any thread; shown by the next render).
    OverlayText TextSettings() const;
    void SetTextSettings(const OverlayText& settings);
    QString Text() const;
    void SetText(const QString& text);
    int Alignment() const;
    void SetAlignment(int alignment);
    QColor TextColor() const;
    bool SetTextColor(const QColor& colour);  // an invalid colour is ignored (false)
    QFont Font() const;
    void SetFont(const QFont& font);
    QRect Rect() const;
    void SetRect(const QRect& rect);
    double Scale() const;
    void SetScale(double scale);

    // Reads an image file with the toolkit's image reader as premultiplied
    // ARGB. Null (and a warning naming the file and the reason) when it does
    // not load.
    static QImage LoadImageFile(const QString& path);
    // Where the text goes: the rectangle when it has a positive size, else
    // the area from its (x, y) to the bottom-right corner when both are
    // non-zero, else the whole picture.
    static QRect TextArea(const QRect& rect, const QSize& size);

  protected:
    // The picture a render draws into: premultiplied ARGB of `size`, null
    // when it cannot be allocated (the window then keeps its last picture).
    virtual QImage AllocatePicture(const QSize& size);

  private:
    template <typename F>
    void EditText(F&& edit);

    ScreenSurface* const m_window;  // not owned

    mutable std::mutex m_lock;  // the layer lock
    QImage m_colorLayer;        // guarded by m_lock; null = none
    QImage m_imageLayer;        // guarded by m_lock; null = none
    int m_width = 0;            // guarded by m_lock
    int m_height = 0;           // guarded by m_lock
    uint8_t m_lastRed = 0;      // guarded by m_lock
    uint8_t m_lastGreen = 0;    // guarded by m_lock
    uint8_t m_lastBlue = 0;     // guarded by m_lock
    uint64_t m_generation = 1;  // guarded by m_lock: see LayerGeneration()
    uint64_t m_renderSeq = 0;   // guarded by m_lock: renders begun
    uint64_t m_shownSeq = 0;    // guarded by m_lock: newest render handed over
    QImage m_picture;           // guarded by m_lock: the picture handed over last

    mutable std::mutex m_textLock;
    OverlayText m_text;  // guarded by m_textLock
};
