#pragma once
// Turns decoded video frames into the RGB32 pictures the screen surface
// shows, scaling to the requested size in the same pass. Decoders hand over
// YUV; converting here with the processor's vector units costs a fraction
// of a converter element in the pipeline followed by a copy.
//
// One converter per media session, used only from the session's streaming
// thread (the video sink delivers one frame at a time).

#include <QImage>
#include <QSize>
#include <array>
#include <cstddef>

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

    // The formats Convert() takes, for the video sink's caps.
    static constexpr const char* kCapsFormats = "{ I420, YV12, NV12, YUY2, BGRx }";

  private:
    struct Setup {
        int width = 0, height = 0, format = -1;  // the frames
        int targetWidth = 0, targetHeight = 0;
        int colourSpace = -1, fullRange = -1;
        bool operator==(const Setup&) const = default;
    };
    bool Prepare(const Setup& setup);
    QImage& FreeImage(QSize size);

    SwsContext* m_context = nullptr;  // set up for m_setup
    Setup m_setup;
    // Images handed out earlier; one the surface has let go of (only this
    // pool still refers to it) is written again instead of allocating and
    // faulting in a new picture for every frame.
    std::array<QImage, 4> m_pool;
};
