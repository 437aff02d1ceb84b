"""The demo's city-wide directory for the SMS recipient picker (and the more-users page): the messaging fake's
departments answer with their people. The sample organisation puts each colleague in a department (the "branch" of
the account); the directory's member list is made from those accounts once the messaging seed has run, so a
department opened in the directory lists its people with their mobile numbers. The address book that the picker's
"通讯录" page reads is the messaging seed's (customers, suppliers and friends, each with a mobile number)."""


def seed_directory(services):
    messaging = services.get("messaging")
    if messaging is None:
        return
    users = messaging.command({"cmd": "users"}).get("users", [])
    members = [{"login": u["login"], "display": u.get("display_name", ""), "branch": u["branch"],
                "state": int(u.get("state", 0)) if u.get("online") else 0, "tel": u.get("tel", ""),
                "mobile": u.get("mobile", ""), "email": u.get("email", "")}
               for u in users if u.get("branch")]
    messaging.command({"cmd": "org_set", "members": members})
