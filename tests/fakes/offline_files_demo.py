"""The demo's offline files: what the file node holds whole for a user is announced to that user by the messaging
fake (frame 249 with the node's download address), at once or at the user's next login. The file node and the
messaging fake are separate processes; this thread of the demo carries the news from one to the other."""

import sys
import threading
import urllib.parse


def _announce(node, messaging, announced):
    files = node.command({"op": "files"}, timeout=5).get("files", [])
    http_port = int(node.ready.get("httpPort", 0))
    for f in files:
        key = (f["md5"], f["receiver"].lower())
        if key in announced or not f["receiver"] or f["held"] < int(f["fileLength"]) or not http_port:
            continue
        announced.add(key)
        # The name escaped, so that the address is valid whatever the name holds (blanks, "#", "%").
        url = "http://127.0.0.1:%d/file/%s?%s" % (http_port, urllib.parse.quote(f["md5"]),
                                                  urllib.parse.quote(f["fileName"], safe=""))
        messaging.command({"cmd": "offline_file", "receiver": f["receiver"], "sender": f["sender"], "name": url,
                           "size": int(f["fileLength"])})


def start(services, done, period=1.0):
    """Runs until done is set; nothing when the demo runs without the file node or the messaging fake."""
    node, messaging = services.get("filenode"), services.get("messaging")
    if node is None or messaging is None:
        return None

    def run():
        announced = set()
        while not done.wait(period):
            try:
                _announce(node, messaging, announced)
            except Exception as e:  # a failed poll is tried again on the next turn
                print("demo: offline file news not carried: %s" % e, file=sys.stderr, flush=True)

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    return thread
