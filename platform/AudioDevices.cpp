#include "platform/AudioDevices.h"

#include <gst/gst.h>

#include <mutex>

bool InitMediaFramework(QString* error) {
    static std::once_flag once;
    static bool ok = false;
    static QString reason;
    std::call_once(once, [] {
        GError* err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err);
        if (!ok) {
            reason = err ? QString::fromUtf8(err->message) : QStringLiteral("unknown error");
            if (err)
                g_error_free(err);
        }
    });
    if (!ok && error)
        *error = reason;
    return ok;
}

namespace {
QString SinkName(GstDevice* device) {
    QString name;
    if (GObject* obj = G_OBJECT(device);
        g_object_class_find_property(G_OBJECT_GET_CLASS(obj), "internal-name")) {
        gchar* internal = nullptr;
        g_object_get(obj, "internal-name", &internal, nullptr);
        if (internal)
            name = QString::fromUtf8(internal);
        g_free(internal);
    }
    if (name.isEmpty()) {
        if (GstStructure* props = gst_device_get_properties(device)) {
            const gchar* v = gst_structure_get_string(props, "device.name");
            if (!v)
                v = gst_structure_get_string(props, "node.name");
            if (v)
                name = QString::fromUtf8(v);
            gst_structure_free(props);
        }
    }
    return name;
}
}  // namespace

QList<AudioDevice> EnumerateAudioSinks() {
    QList<AudioDevice> list;
    if (!InitMediaFramework())
        return list;
    // Screens play through pulsesink, which knows only the sound server's own
    // sink names (PulseAudio's, or PipeWire's through its PulseAudio server).
    // Other device providers (ALSA, OSS, JACK) list devices whose names that
    // sink cannot use, so only the PulseAudio provider is asked.
    GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("pulsedeviceprovider");
    if (!provider)
        return list;
    // The provider hands the devices out newest first; the server's own
    // enumeration order is the reverse.
    GList* devices = g_list_reverse(gst_device_provider_get_devices(provider));
    for (GList* l = devices; l; l = l->next) {
        GstDevice* device = GST_DEVICE(l->data);
        if (!gst_device_has_classes(device, "Audio/Sink"))
            continue;
        gchar* display = gst_device_get_display_name(device);
        AudioDevice d{display ? QString::fromUtf8(display) : QString(), SinkName(device)};
        g_free(display);
        if (!d.id.isEmpty())
            list << d;
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(provider);
    return list;
}
