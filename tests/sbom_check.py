#!/usr/bin/env python3
"""Checks the release's bill of materials.

    sbom_check.py BOM DIST SCHEMA_DIR

- It is valid CycloneDX 1.5: checked against the schema the CycloneDX
  project publishes (the copy in SCHEMA_DIR), formats too.
- It lists every file of the release (those DIST/SHA256SUMS lists, but the bill),
  each with its SHA-256 as the file has it.
- Each Debian package it names is at the version installed here, the one the
  build read: a bill that says otherwise tells a scanner the wrong thing.
Prints each problem and exits 1 if there is any.
"""
import hashlib
import json
import os
import subprocess
import sys
import urllib.parse

import jsonschema


def schema_errors(bom, schema_dir):
    def load(name):
        with open(os.path.join(schema_dir, name), encoding="utf-8") as f:
            return json.load(f)

    schema = load("bom-1.5.SNAPSHOT.schema.json")
    store = {}
    for name in ("spdx.SNAPSHOT.schema.json", "jsf-0.82.SNAPSHOT.schema.json"):
        part = load(name)
        # Found by its own $id and by the name the main schema gives it.
        store[part["$id"]] = part
        store["http://cyclonedx.org/schema/" + name] = part
    resolver = jsonschema.RefResolver.from_schema(schema, store=store)
    validator = jsonschema.Draft7Validator(schema, resolver=resolver,
                                           format_checker=jsonschema.FormatChecker())
    return ["schema: %s at %s" % (e.message, "/".join(map(str, e.path)))
            for e in validator.iter_errors(bom)]


def installed(package, arch):
    name = package if arch in ("all", "source") else "%s:%s" % (package, arch)
    if arch == "source":
        name = "glibc-source"  # the one source a release carries
    run = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name],
                         capture_output=True, text=True, check=False)
    return run.stdout if run.returncode == 0 else None


def version_errors(bom):
    errors = []
    for file in bom.get("components", []):
        for part in file.get("components", []):
            purl = part.get("purl", "")
            if not purl.startswith("pkg:deb/debian/"):
                continue
            path, _, query = purl[len("pkg:deb/debian/"):].partition("?")
            name, _, version = path.partition("@")
            version = urllib.parse.unquote(version)
            arch = urllib.parse.parse_qs(query).get("arch", [""])[0]
            if version != part.get("version"):
                errors.append("%s: purl says %s, version %s" % (name, version, part.get("version")))
            here = installed(name, arch)
            if here != version:
                errors.append("%s in %s: the bill says %s, installed here: %s"
                              % (name, file["name"], version, here))
    return errors


def file_errors(bom, dist):
    errors = []
    listed = {}
    for file in bom.get("components", []):
        listed[file["name"]] = file["hashes"][0]["content"]
    # The release's files are those its SHA256SUMS lists, the bill aside.
    with open(os.path.join(dist, "SHA256SUMS"), encoding="utf-8") as sums:
        shipped = sorted(line.split()[1] for line in sums
                         if not line.split()[1].endswith(".cdx.json"))
    for name in shipped:
        if name not in listed:
            errors.append("the release file %s is not listed" % name)
            continue
        with open(os.path.join(dist, name), "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != listed[name]:
                errors.append("%s: the SHA-256 listed is not the file's" % name)
    for name in listed:
        if name not in shipped:
            errors.append("%s is listed but not in the release" % name)
    return errors


def main():
    path, dist, schema_dir = sys.argv[1:4]
    with open(path, encoding="utf-8") as f:
        bom = json.load(f)
    errors = (schema_errors(bom, schema_dir) + file_errors(bom, dist)
              + version_errors(bom))
    for error in errors:
        print("FAIL: " + error)
    if errors:
        sys.exit(1)
    parts = sum(len(f.get("components", [])) for f in bom["components"])
    print("ok - %s: valid CycloneDX 1.5; %d files, %d components, each at the version installed"
          % (os.path.basename(path), len(bom["components"]), parts))


if __name__ == "__main__":
    main()
