#pragma once
// Turns decoded video frames into RGB pictures, scaling in the same pass:
// either straight into the picture a screen is painting (no intermediate
// copy) or into an image of its own. Decoders hand over YUV; converting with
// the processor's vector units where the picture is needed costs a fraction
// of a converter element in the pipeline followed by a copy.
//
// A converter is used by one thread at a time (the screens keep one per
// painting thread).

#include <QImage>
#include <QRect>
#include <QSize>
#include <array>
#include <cstddef>
#include <vector>

struct SwsContext;
typedef struct _GstVideoFrame GstVideoFrame;

class FrameConverter {
  public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // The frame as an RGB32 image of `target` size (the frame's own size
    // when `target` is empty). A null image when the format is not one of
    // kCapsFormats or the conversion cannot be set up.
    QImage Convert(const GstVideoFrame& frame, QSize target);

    // Writes the frame, scaled to `rect`, into `picture` (RGB32 or
    // ARGB32_Premultiplied; every written pixel opaque). False, with the
    // picture untouched, when the rectangle is not inside it, its width is
    // not a multiple of 16 pixels (whole blocks for the vector code), or
    // the frame cannot be converted.
    bool ConvertInto(const GstVideoFrame& frame, QImage& picture, const QRect& rect);

    // The formats the converter takes, for the video sink's caps.
    static constexpr const char* kCapsFormats = "{ I420, YV12, NV12, YUY2, BGRx }";

  private:
    struct Setup {
        int width = 0, height = 0, format = -1;  // the frames
        int targetWidth = 0, targetHeight = 0;
        int colourSpace = -1, fullRange = -1;
        bool operator==(const Setup&) const = default;
    };
    struct Context {
        Setup setup;
        SwsContext* context = nullptr;
    };
    // The context for `setup`, made when missing (nullptr on failure). A
    // screen and a preview of another size alternate: a few are kept.
    SwsContext* ContextFor(const Setup& setup);
    bool Scale(const GstVideoFrame& frame, QSize target, uchar* out, qsizetype stride);
    QImage& FreeImage(QSize size);

    static constexpr size_t kContexts = 6;
    std::vector<Context> m_contexts;  // most recently used first
    // Images handed out by Convert(); one that nobody else holds any more is
    // written again instead of allocating and faulting in a new picture.
    std::array<QImage, 4> m_pool;
};
