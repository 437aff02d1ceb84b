"""Seed of the file node (disk/file_node.py) for the demo: offline files go up to it and are fetched from its HTTP
side. The program finds it through XML/OfflinefilesServerConfig.xml in its data folder."""

import os
import sys

NAME = "filenode"
OPTIONAL = True


def missing(fakes_dir):
    return None


def server(fakes_dir, context):
    return [sys.executable, os.path.join(fakes_dir, "disk", "file_node.py")]


def seed(service, context):
    return {}


def program_files(context):
    node = context[NAME]
    return {os.path.join("XML", "OfflinefilesServerConfig.xml"):
            '<?xml version="1.0" encoding="UTF-8"?>\n<OfflinefilesServerConfig>\n'
            '\t<OfflinefilesServer Address="127.0.0.1" Port="%d" PackageSize="65536"/>\n'
            '</OfflinefilesServerConfig>\n' % int(node["port"])}
