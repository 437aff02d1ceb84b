"""The requests a command module decoded, kept per area for the tests to read back (the `<area>_requests` control
commands), and the lookup of a session a control command names."""

from messaging_server import command


def _log(server, area):
    if not hasattr(server, "decoded_requests"):
        server.decoded_requests = {}
    return server.decoded_requests.setdefault(area, [])


def note(server, area, session, code, /, **fields):
    with server.cond:
        _log(server, area).append(dict(session=session.id, code=code, **fields))
        server.cond.notify_all()


def add_listing(area):
    """Registers the control command `<area>_requests`: session? -> {"requests": [...]} in order of arrival."""
    @command(area + "_requests")
    def listing(server, c):
        sid = c.get("session")
        with server.cond:
            return {"requests": [r for r in _log(server, area) if sid is None or r["session"] == sid]}
    return listing


def session_of_command(server, c):
    with server.cond:
        return server.sessions.get(c.get("session"))
