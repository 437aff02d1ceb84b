#pragma once

#include <QString>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zam {

// What a registry hands back for one registration (a frame handler, a peer-link frame handler, a housekeeping step):
// the registration lasts as long as the token. Tokens move, never copy; destroying or resetting one unregisters.
class [[nodiscard]] Registration
{
public:
    Registration() = default;
    explicit Registration(std::function<void()> undo)
        : m_undo(std::move(undo))
    {
    }
    Registration(Registration &&other) noexcept
        : m_undo(std::exchange(other.m_undo, nullptr))
    {
    }
    Registration &operator=(Registration &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_undo = std::exchange(other.m_undo, nullptr);
        }
        return *this;
    }
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;
    ~Registration() { reset(); }

    void reset()
    {
        if (auto undo = std::exchange(m_undo, nullptr))
            undo();
    }
    explicit operator bool() const { return bool(m_undo); }

private:
    std::function<void()> m_undo;
};

// The tokens of one owner, released together (in reverse order) when it goes.
class Registrations
{
public:
    Registrations() = default;
    Registrations(const Registrations &) = delete;
    Registrations &operator=(const Registrations &) = delete;
    ~Registrations() { clear(); }

    Registrations &operator+=(Registration &&r)
    {
        m_tokens.push_back(std::move(r));
        return *this;
    }
    void clear()
    {
        while (!m_tokens.empty()) {
            Registration last = std::move(m_tokens.back());
            m_tokens.pop_back();
        }
    }
    bool empty() const { return m_tokens.empty(); }

private:
    std::vector<Registration> m_tokens;
};

// A second registration of a slot that is taken: a programming error, never a silent overwrite.
class DuplicateRegistration : public std::logic_error
{
public:
    explicit DuplicateRegistration(const QString &what)
        : std::logic_error(what.toStdString())
    {
    }
};

} // namespace zam
