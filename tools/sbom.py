#!/usr/bin/env python3
"""Writes the release's bill of materials, in CycloneDX 1.5 JSON.

    sbom.py MANIFEST DIST VERSION EPOCH > rubrica-VERSION.cdx.json

MANIFEST names, one per line, a release file and what it carries, tab-separated:
    FILE <tab> components FILE    (the components a build's notices.sh wrote)
    FILE <tab> source             (rubrica's own source)
    FILE <tab> glibc-source V D   (the C library's source, Debian's version V, of
                                   the Debian release D, e.g. debian-12)
Each release file in DIST is listed with its SHA-256 and, nested in it, the
components inside: rubrica itself, and each Debian package the linker took
code from, with its version, licence and a package URL (pkg:deb/debian/...)
that a vulnerability scanner matches against Debian's security data. Where
that is the GNU C Library, it also names the release file that holds the
library's exact source. The versions are the ones the build read, from dpkg
or from the packages it downloaded; nothing here is typed by hand.
"""
import datetime
import hashlib
import json
import sys
import urllib.parse
import uuid

# The project's own namespace for the names it turns into UUIDs.
NAMESPACE = uuid.UUID("5b0c2d52-3e1f-4c1e-9a57-7262756269ca")


def purl_deb(name, version, arch, distro, upstream=None):
    """A package URL for a Debian package; upstream names the source package
    (and its version, where it differs), as scanners look sources up."""
    quoted = urllib.parse.quote(version, safe="")
    qualifiers = [("arch", arch), ("distro", distro)]
    if upstream:
        qualifiers.append(("upstream", upstream))
    query = "&".join(k + "=" + urllib.parse.quote(v, safe="") for k, v in qualifiers)
    return "pkg:deb/debian/%s@%s?%s" % (name, quoted, query)


def licence(spdx):
    if " " in spdx:
        return [{"expression": spdx}]
    return [{"license": {"id": spdx}}]


def rubrica(version, ref):
    return {
        "type": "application",
        "bom-ref": ref,
        "name": "rubrica",
        "version": version,
        "licenses": licence("MIT"),
        "purl": "pkg:generic/rubrica@%s" % version,
    }


def from_components(path, parent):
    """The Debian packages in a build's program, from its components file."""
    found = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            package, version, arch, source, source_version, spdx, name, files, distro = \
                line.rstrip("\n").split("\t")
            upstream = source if source_version == version else "%s@%s" % (source, source_version)
            part = {
                "type": "library",
                "bom-ref": "%s/%s@%s" % (parent, package, version),
                "name": package,
                "version": version,
                "description": "%s, linked from %s" % (name, files),
                "licenses": licence(spdx),
                "purl": purl_deb(package, version, arch, distro, upstream),
            }
            if source == "glibc":
                part["description"] += (" (%s)" % ("the whole library, linked in" if "libc.a" in files.split(", ")
                                                   else "the start files; the library is the system's"))
                part["externalReferences"] = [{
                    "type": "distribution",
                    "url": glibc_source_file(source_version),
                    "comment": "the exact Debian source of glibc %s, in the same release" % source_version,
                }]
            found.append(part)
    return found


def glibc_source_file(version):
    return "glibc-%s-source.tar.gz" % version


def glibc_source(version, distro, parent):
    return [{
        "type": "library",
        "bom-ref": "%s/glibc@%s" % (parent, version),
        "name": "glibc",
        "version": version,
        "description": "the GNU C Library's source, as Debian builds it",
        "licenses": licence("LGPL-2.1-or-later"),
        "purl": purl_deb("glibc", version, "source", distro),
    }]


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def main():
    manifest, dist, version, epoch = sys.argv[1:5]
    files = []
    with open(manifest, encoding="utf-8") as lines:
        for line in lines:
            name, kind, *rest = line.rstrip("\n").split("\t")
            ref = "file:" + name
            inside = []
            if kind == "components":
                inside = [rubrica(version, ref + "/rubrica")] + from_components(rest[0], ref)
            elif kind == "source":
                inside = [rubrica(version, ref + "/rubrica")]
            elif kind == "glibc-source":
                inside = glibc_source(rest[0], rest[1], ref)
            else:
                sys.exit("sbom.py: what does %s carry? %s" % (name, kind))
            files.append({
                "type": "file",
                "bom-ref": ref,
                "name": name,
                "hashes": [{"alg": "SHA-256", "content": sha256(dist + "/" + name)}],
                "components": inside,
            })
    files.sort(key=lambda f: f["name"])
    # The same release, the same document: its serial number comes from
    # what it lists, its time from the source's.
    listed = "".join(f["name"] + f["hashes"][0]["content"] for f in files)
    bom = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": "urn:uuid:%s" % uuid.uuid5(NAMESPACE, listed),
        "version": 1,
        "metadata": {
            "timestamp": datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
                         .strftime("%Y-%m-%dT%H:%M:%SZ"),
            "component": rubrica(version, "rubrica"),
        },
        "components": files,
    }
    json.dump(bom, sys.stdout, indent=2, sort_keys=False)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
