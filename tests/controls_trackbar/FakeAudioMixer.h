#pragma once

#include "controls/trackbar/AudioMixer.h"

#include <QList>

#include <map>

// A mixer in memory: lines with channels and mute as a sound card has them, every write recorded, and changes by
// "someone else" that report like the real mixer's.
class FakeAudioMixer : public zam::IAudioMixer
{
public:
    bool Available = true;
    bool FailReads = false;
    bool FailWrites = false;
    std::map<zam::MixerLine, zam::MixerVolume> Lines{{zam::MixerLine::Playback, {30000, 30000, 0}},
                                                     {zam::MixerLine::Recording, {20000, 40000, 1}}};
    QList<std::pair<zam::MixerLine, zam::MixerVolume>> Writes;

    bool IsAvailable() const override { return Available; }
    std::optional<zam::MixerVolume> GetVolume(zam::MixerLine line) override
    {
        if (!Available || FailReads)
            return std::nullopt;
        return Lines.at(line);
    }
    bool SetVolume(zam::MixerLine line, const zam::MixerVolume &v) override
    {
        Writes.append({line, v});
        if (!Available || FailWrites)
            return false;
        zam::MixerVolume &cur = Lines.at(line);
        if (v.Left >= 0)
            cur.Left = v.Left;
        if (v.Right >= 0)
            cur.Right = v.Right;
        if (v.Muted >= 0)
            cur.Muted = v.Muted;
        return true;
    }
    // Another program moves the volume; the mixer reports it.
    void ChangeElsewhere(zam::MixerLine line, zam::MixerVolume v)
    {
        Lines[line] = v;
        if (OnMixerChange)
            OnMixerChange();
    }
};
