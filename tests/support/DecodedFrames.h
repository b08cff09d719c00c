#pragma once
// Frames decoded by GStreamer from a media file, as the video sink hands
// them to a screen: VideoPictures in the decoder's own format (I420 for the
// generated clips), for tests and benchmarks that paint real decoder output.

#include <QString>
#include <memory>
#include <vector>

class VideoPicture;

namespace clips {
// The first `count` video frames of the file, decoded to I420. Fewer (and
// *error set) when the file ends or fails first. Each picture holds a copy
// of its decoder buffer, so keeping many never stalls the decoder's pool.
std::vector<std::shared_ptr<const VideoPicture>> DecodeFrames(const QString& path, int count,
                                                              QString* error = nullptr);
}  // namespace clips
