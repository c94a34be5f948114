#!/usr/bin/env python3
"""Checks the release's bill of materials.

    sbom_test.py BOM DIST SCHEMA_DIR [ROOTS]

- It is valid CycloneDX 1.5: checked against the schema the CycloneDX
  project publishes (the copy in SCHEMA_DIR), formats too.
- It lists every file of the release (those DIST/SHA256SUMS lists, but the bill),
  each with its SHA-256 as the file has it.
- Each Debian package it names is at the version the build read: the one
  installed here, or, for the packages the build downloaded into a root of
  its own (tools/sysroot.sh), somewhere in ROOTS, the one that root records.
  A bill that says otherwise tells a scanner the wrong thing.
- Each licence is what the library's authors give it, from a table of this
  check's own, held apart from the one the notices are written from.
- Each part of the GNU C Library names, as its source, a file of the release
  that holds the source of that very version.
Prints each problem and exits 1 if there is any.
"""
import hashlib
import json
import os
import subprocess
import sys
import glob
import urllib.parse

import jsonschema

# The licence of each library a program may hold, by the Debian source
# package it is built from (gcc-12, gcc-12-cross, gcc-mingw-w64: one GCC).
LICENCES = {
    "glibc": "LGPL-2.1-or-later",
    "gcc": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "mingw-w64": "ZPL-2.1 AND LicenseRef-mingw-w64-runtime",
}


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


def this_machine():
    """This machine's Debian release, as the bill names it (debian-12)."""
    with open("/etc/os-release", encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("VERSION_ID="):
                return "debian-" + line.split("=", 1)[1].strip().strip('"').split(".")[0]
    return None


HERE = this_machine()


def recorded(roots):
    """The packages in the roots the build made: (name, arch, distro) -> versions
    (two roots may hold two versions of one package: glibc-source)."""
    found = {}
    for path in glob.glob(os.path.join(roots, "*", ".debian", "packages")) if roots else []:
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                name, version, arch, _, _, distro = line.rstrip("\n").split("\t")
                found.setdefault((name, arch, distro), set()).add(version)
    return found


def versions_read(package, arch, distro, roots):
    """The versions of a package the build read: in its roots, and installed."""
    if arch == "source":
        package, arch = "glibc-source", "all"  # the one source a release carries
    found = set(roots.get((package, arch, distro), set()))
    if distro != HERE:
        return found
    name = package if arch == "all" else "%s:%s" % (package, arch)
    run = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name],
                         capture_output=True, text=True, check=False)
    if run.returncode == 0 and run.stdout:
        found.add(run.stdout)
    return found


def purl_parts(purl):
    """Name, version and qualifiers of a pkg:deb/debian/ package URL."""
    path, _, query = purl[len("pkg:deb/debian/"):].partition("?")
    name, _, version = path.partition("@")
    qualifiers = {k: v[0] for k, v in urllib.parse.parse_qs(query).items()}
    return name, urllib.parse.unquote(version), qualifiers


def debian_parts(bom):
    for file in bom.get("components", []):
        for part in file.get("components", []):
            if part.get("purl", "").startswith("pkg:deb/debian/"):
                yield file, part


def version_errors(bom, roots):
    errors = []
    for file, part in debian_parts(bom):
        name, version, qualifiers = purl_parts(part["purl"])
        if version != part.get("version"):
            errors.append("%s: purl says %s, version %s" % (name, version, part.get("version")))
        read = versions_read(name, qualifiers.get("arch", ""), qualifiers.get("distro", ""), roots)
        if version not in read:
            errors.append("%s in %s: the bill says %s, the build read %s"
                          % (name, file["name"], version, " or ".join(sorted(read)) or "none"))
    return errors


def source_of(part):
    """The Debian source package and its version a part was built from."""
    name, version, qualifiers = purl_parts(part["purl"])
    if qualifiers.get("arch") == "source":
        return name, version
    source, _, source_version = qualifiers.get("upstream", name).partition("@")
    return source, source_version or version


def licence_errors(bom):
    errors = []
    for file, part in debian_parts(bom):
        source, _ = source_of(part)
        family = "gcc" if source.startswith("gcc-") else source
        given = part.get("licenses", [{}])[0]
        said = given.get("expression") or given.get("license", {}).get("id")
        if family not in LICENCES:
            errors.append("%s in %s: no licence is known here for the source %s" % (part["name"], file["name"], source))
        elif said != LICENCES[family]:
            errors.append("%s in %s: the bill says %s, the licence of %s is %s"
                          % (part["name"], file["name"], said, source, LICENCES[family]))
    return errors


def glibc_source_errors(bom):
    """Each part of glibc names the release file with the source of its version."""
    errors = []
    sources = {}
    for file in bom.get("components", []):
        for part in file.get("components", []):
            if part.get("purl", "").startswith("pkg:deb/debian/glibc@"):
                sources[file["name"]] = part["version"]
    for file, part in debian_parts(bom):
        source, version = source_of(part)
        if source != "glibc" or part["purl"].startswith("pkg:deb/debian/glibc@"):
            continue
        named = [r["url"] for r in part.get("externalReferences", []) if r["type"] == "distribution"]
        if not named:
            errors.append("%s in %s: no source is named for glibc %s" % (part["name"], file["name"], version))
        for url in named:
            if sources.get(url) != version:
                errors.append("%s in %s: glibc %s's source is said to be %s, which holds %s"
                              % (part["name"], file["name"], version, url, sources.get(url, "nothing of it")))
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
    roots = recorded(sys.argv[4] if len(sys.argv) > 4 else None)
    with open(path, encoding="utf-8") as f:
        bom = json.load(f)
    errors = (schema_errors(bom, schema_dir) + file_errors(bom, dist)
              + version_errors(bom, roots) + licence_errors(bom) + glibc_source_errors(bom))
    for error in errors:
        print("FAIL: " + error)
    if errors:
        sys.exit(1)
    parts = sum(len(f.get("components", [])) for f in bom["components"])
    print("ok - %s: valid CycloneDX 1.5; %d files, %d components, each at the version the build read,"
          " with its licence; each part of glibc with its source in the release"
          % (os.path.basename(path), len(bom["components"]), parts))


if __name__ == "__main__":
    main()
