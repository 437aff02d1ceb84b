// The system mixer over PulseAudio's asynchronous client API, driven by its own threaded main loop. Calls from
// the main thread take the loop's lock and wait for their operation; change reports are posted to the main thread.
#include "controls/trackbar/AudioMixer.h"

#include "base/Logging.h"

#include <QObject>
#include <QPointer>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <string>

namespace zam {

namespace {

constexpr int MaxValue = 65535;

// The product is taken in 64 bits because 98304 * 65535 no longer fits in 32. Levels above
// PA_VOLUME_NORM (65536) are capped: 98304 would give 98302 and returns 65535.
int toMixer(pa_volume_t v)
{
    return int(std::min<quint64>(MaxValue, quint64(v) * MaxValue / PA_VOLUME_NORM));
}

// Clamps first, so 65535 gives exactly 65536 and nothing louder can be requested. Both conversions
// truncate, so a level can come back one lower: 32767 is written as 32767 and read as 32766.
pa_volume_t toPulse(int v)
{
    return pa_volume_t(quint64(qBound(0, v, MaxValue)) * PA_VOLUME_NORM / MaxValue);
}

// The result of one device lookup; found stays false when the server delivers no entry.
struct LineInfo
{
    bool found = false;
    std::string name;
    pa_cvolume volume{};
    int muted = -1;
};

// Each request is started with the loop locked, so its callback cannot run before wait() sleeps
// and gives up the lock; the callback then stores its result in a member and signals. Change
// reports are queued to the thread this QObject belongs to, so the object has to be created on the
// main thread.
class PulseAudioMixer final : public QObject, public IAudioMixer
{
public:
    PulseAudioMixer()
    {
        m_loop = pa_threaded_mainloop_new();
        // Leaving early keeps m_ready false, so the object behaves as an unavailable mixer; the
        // destructor tests each handle for null.
        if (!m_loop)
            return;
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Zamtrel");
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, &PulseAudioMixer::onState, this);
        // Held from before the loop's thread starts, so no state change can slip in between a
        // check of the state and the sleep that waits for the next one.
        pa_threaded_mainloop_lock(m_loop);
        // No autospawn: a desktop without a sound server simply has no mixer.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
            pa_threaded_mainloop_start(m_loop) >= 0) {
            m_started = true;
            // Ends on READY or on a failed or terminated state; in-between states such as
            // connecting wait for the next signal from onState.
            for (;;) {
                const pa_context_state_t s = pa_context_get_state(m_context);
                if (s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s))
                    break;
                pa_threaded_mainloop_wait(m_loop);
            }
            m_ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
        }
        if (m_ready) {
            pa_context_set_subscribe_callback(m_context, &PulseAudioMixer::onEvent, this);
            // The server mask is included so that a switch of the default device is reported too,
            // not only a change to a device itself.
            pa_operation *op =
                pa_context_subscribe(m_context,
                                     pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                            PA_SUBSCRIPTION_MASK_SERVER),
                                     nullptr, nullptr);
            // Gives up only the reference: the request still runs, and its outcome is not waited
            // for.
            if (op)
                pa_operation_unref(op);
        } else {
            qCInfo(lcMedia) << "no sound server; the volume controls stay at 0";
        }
        pa_threaded_mainloop_unlock(m_loop);
    }

    ~PulseAudioMixer() override
    {
        if (m_context) {
            // The lock is needed only if the loop's thread was started; otherwise no other thread
            // touches the context.
            if (m_started)
                pa_threaded_mainloop_lock(m_loop);
            // Callbacks are removed before the disconnect, whose state change would otherwise call
            // into an object being destroyed.
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            if (m_started)
                pa_threaded_mainloop_unlock(m_loop);
        }
        // Must run without the lock, because it waits for the loop's thread to end and that thread
        // needs the lock to finish. The context is released next, before the loop whose API it
        // uses.
        if (m_started)
            pa_threaded_mainloop_stop(m_loop);
        if (m_context)
            pa_context_unref(m_context);
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
    }

    // m_ready is fixed at construction, so the live state is tested as well to notice a server
    // that went away later. Nothing here reconnects.
    bool IsAvailable() const override
    {
        return m_ready && m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    std::optional<MixerVolume> GetVolume(MixerLine line) override
    {
        if (!IsAvailable())
            return std::nullopt;
        pa_threaded_mainloop_lock(m_loop);
        const LineInfo info = lineInfo(line);
        pa_threaded_mainloop_unlock(m_loop);
        if (!info.found)
            return std::nullopt;
        MixerVolume v;
        // Only the first two channels are reported; a mono device gives Right = -1.
        v.Left = info.volume.channels > 0 ? toMixer(info.volume.values[0]) : -1;
        v.Right = info.volume.channels > 1 ? toMixer(info.volume.values[1]) : -1;
        v.Muted = info.muted;
        return v;
    }

    bool SetVolume(MixerLine line, const MixerVolume &volume) override
    {
        if (!IsAvailable())
            return false;
        pa_threaded_mainloop_lock(m_loop);
        LineInfo info = lineInfo(line);
        bool ok = info.found;
        if (ok) {
            // Starts from the current volume, so channels that get no new value are written back
            // as they were.
            pa_cvolume cv = info.volume;
            for (int ch = 0; ch < cv.channels; ++ch) {
                // Every channel after the first takes Right, or Left when Right is -1: Left 20000
                // with Right -1 sets both channels of a stereo device to 20000.
                const int value = ch == 0 ? volume.Left : (volume.Right >= 0 ? volume.Right : volume.Left);
                if (value >= 0)
                    cv.values[ch] = toPulse(value);
            }
            m_opOk = false;
            pa_operation *op = line == MixerLine::Playback
                                   ? pa_context_set_sink_volume_by_name(m_context, info.name.c_str(), &cv,
                                                                        &PulseAudioMixer::onSuccess, this)
                                   : pa_context_set_source_volume_by_name(m_context, info.name.c_str(), &cv,
                                                                          &PulseAudioMixer::onSuccess, this);
            // wait() only tells that the operation ended; m_opOk, set by onSuccess, tells whether
            // the server accepted it.
            ok = wait(op) && m_opOk;
            // The mute state is written only after the volume succeeded; if this second step
            // fails, the result is false although the new volume stays.
            if (ok && volume.Muted >= 0) {
                m_opOk = false;
                op = line == MixerLine::Playback
                         ? pa_context_set_sink_mute_by_name(m_context, info.name.c_str(), volume.Muted != 0,
                                                            &PulseAudioMixer::onSuccess, this)
                         : pa_context_set_source_mute_by_name(m_context, info.name.c_str(), volume.Muted != 0,
                                                              &PulseAudioMixer::onSuccess, this);
                ok = wait(op) && m_opOk;
            }
        }
        pa_threaded_mainloop_unlock(m_loop);
        return ok;
    }

private:
    // With the loop locked: runs an operation to its end; false when it could not start or was cancelled.
    bool wait(pa_operation *op)
    {
        if (!op)
            return false;
        // The same signal serves all callbacks, so the operation's state is tested again after
        // each wake-up.
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return done;
    }

    // With the loop locked: the default sink or source and its volume.
    LineInfo lineInfo(MixerLine line)
    {
        m_defaultName.clear();
        if (!wait(pa_context_get_server_info(m_context, &PulseAudioMixer::onServerInfo, this)))
            return {};
        const std::string name = line == MixerLine::Playback ? m_defaultSink : m_defaultSource;
        // Reset before the request, so a lookup without an entry cannot return the previous
        // device's data.
        m_info = LineInfo{};
        if (name.empty())
            return {};
        pa_operation *op =
            line == MixerLine::Playback
                ? pa_context_get_sink_info_by_name(m_context, name.c_str(), &PulseAudioMixer::onSink, this)
                : pa_context_get_source_info_by_name(m_context, name.c_str(), &PulseAudioMixer::onSource, this);
        if (!wait(op))
            return {};
        return m_info;
    }

    static void onState(pa_context *, void *self)
    {
        pa_threaded_mainloop_signal(static_cast<PulseAudioMixer *>(self)->m_loop, 0);
    }

    static void onSuccess(pa_context *, int success, void *self)
    {
        auto *m = static_cast<PulseAudioMixer *>(self);
        m->m_opOk = success != 0;
        pa_threaded_mainloop_signal(m->m_loop, 0);
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *self)
    {
        auto *m = static_cast<PulseAudioMixer *>(self);
        // Copied into strings, since the server info is valid only during the callback; a missing
        // name becomes empty, which lineInfo treats as no device.
        m->m_defaultSink = info && info->default_sink_name ? info->default_sink_name : "";
        m->m_defaultSource = info && info->default_source_name ? info->default_source_name : "";
        pa_threaded_mainloop_signal(m->m_loop, 0);
    }

    template <typename Info> static void take(PulseAudioMixer *m, const Info *info, int eol)
    {
        // A lookup calls back with eol 0 for the entry and then with a positive eol to end the
        // list, or a negative one on error; only the entry carries data.
        if (eol == 0 && info) {
            m->m_info.found = true;
            m->m_info.name = info->name;
            m->m_info.volume = info->volume;
            m->m_info.muted = info->mute ? 1 : 0;
        }
        pa_threaded_mainloop_signal(m->m_loop, 0);
    }
    static void onSink(pa_context *, const pa_sink_info *info, int eol, void *self)
    {
        take(static_cast<PulseAudioMixer *>(self), info, eol);
    }
    static void onSource(pa_context *, const pa_source_info *info, int eol, void *self)
    {
        take(static_cast<PulseAudioMixer *>(self), info, eol);
    }

    static void onEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *self)
    {
        // On the loop's thread: hand the report to the main thread, where the controls live.
        QPointer<QObject> guard(static_cast<PulseAudioMixer *>(self));
        // The guard is tested again when the queued call runs, as the mixer may have been
        // destroyed meanwhile.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard] {
                auto *m = static_cast<PulseAudioMixer *>(guard.data());
                if (m && m->OnMixerChange)
                    m->OnMixerChange();
            },
            Qt::QueuedConnection);
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    // m_opOk, the names and m_info are written by callbacks on the loop's thread and read by the
    // main thread, under the loop's lock.
    bool m_started = false, m_ready = false, m_opOk = false;
    std::string m_defaultName, m_defaultSink, m_defaultSource;
    LineInfo m_info;
};

} // namespace

// Blocks until the connection is ready or has failed. The result is never null; ask IsAvailable()
// whether a server answered.
std::unique_ptr<IAudioMixer> CreateSystemMixer()
{
    return std::make_unique<PulseAudioMixer>();
}

} // namespace zam
