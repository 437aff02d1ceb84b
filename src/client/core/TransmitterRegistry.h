#pragma once

#include "base/Registration.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// What the registry needs of a transmitter (a file, folder, audio, video or remote-control stream).
class ITransmitter
{
public:
    virtual ~ITransmitter() = default;
    // The id the transmitter is known by on the wire and to whoever holds it.
    virtual uint32_t TransmitterID() const = 0;
    // Ends the transmitter's threads and waits for them; runs on the main thread before the transmitter is freed.
    virtual void Stop() = 0;
};

// The one owner of every transmitter of the client, keyed by id. Windows and parts hold an id and look the
// transmitter up; the client empties the registry when the connection goes (every transmitter is stopped first,
// then all are freed) and when it logs out. Main thread only.
class TTransmitterRegistry
{
public:
    TTransmitterRegistry() = default;
    ~TTransmitterRegistry();
    TTransmitterRegistry(const TTransmitterRegistry &) = delete;
    TTransmitterRegistry &operator=(const TTransmitterRegistry &) = delete;

    // Takes the transmitter over; an id already registered raises DuplicateRegistration (the transmitter is freed).
    ITransmitter *Add(std::unique_ptr<ITransmitter> transmitter);
    ITransmitter *Find(uint32_t id) const;
    template <typename T> T *FindAs(uint32_t id) const { return dynamic_cast<T *>(Find(id)); }
    // Stops and frees one; false when there is none of that id.
    bool Remove(uint32_t id);
    // Stops every transmitter, then frees them all.
    void Clear();
    int Count() const { return int(m_items.size()); }
    std::vector<uint32_t> Ids() const;

private:
    std::map<uint32_t, std::unique_ptr<ITransmitter>> m_items;
};
