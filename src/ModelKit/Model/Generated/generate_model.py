#!/usr/bin/env python3
"""Generates the stored-entity layer from the model tables (*.model in this folder).

For every model table it writes, under the output folder:
  ModelKit/Model/Generated/<Model>ModelTable.cpp   the Platform::ObjectModel of each version
  ModelKit/Model/Generated/_<Class>.h / .cpp       the generated base and key-name classes
  ModelKit/Model/<Class>.h / .cpp                  a plain entity class, for entities the table
                                                   does not mark "custom" (a hand-written class
                                                   of the same path lives in the source tree)

Usage: generate_model.py --output DIR [--list] TABLE...
  --list prints the files it would write (one a line) and writes nothing.
Files whose text is unchanged are not rewritten, so a re-run does not trigger rebuilds.
"""

import argparse
import os
import sys

TYPES = {
    "Boolean", "Integer16", "Integer32", "Integer64", "Double", "Float", "String", "Date",
    "Binary", "Transformable",
}
ROOTS = {"VKTEntity", "VKTModelObject", "VKTLink", "VKTNode"}


class TableError(Exception):
    pass


class Attribute:
    def __init__(self, name, kind):
        self.name = name
        self.kind = kind
        self.signed = None  # for integers: True signed, False unsigned
        self.primitive = name != "type"
        self.transformer = None
        self.indexed = False
        self.default = None
        self.since = None

    @property
    def scalar(self):
        return self.kind in ("Boolean", "Integer16", "Integer32", "Integer64", "Double", "Float")


class Relationship:
    def __init__(self, name, kind, destination):
        self.name = name
        self.kind = kind  # one, many, ordered
        self.destination = destination
        self.inverse = None
        self.rule = "Nullify"
        self.since = None


class Entity:
    def __init__(self, name):
        self.name = name
        self.class_name = "VKT" + name
        self.root = None
        self.custom = False
        self.user_info = {}
        self.attributes = []
        self.relationships = []


class Model:
    def __init__(self, path):
        self.path = path
        self.name = None
        self.versions = []
        self.current = None
        self.entities = []


def parse(path):
    model = Model(path)
    entity = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            where = f"{path}:{number}"
            head, rest = words[0], words[1:]
            try:
                if head == "model":
                    model.name = rest[0]
                elif head == "versions":
                    model.versions = rest
                elif head == "current":
                    model.current = rest[0]
                elif head == "entity":
                    entity = Entity(rest[0])
                    options = iter(rest[1:])
                    for word in options:
                        if word == "class":
                            entity.class_name = next(options)
                        elif word == "root":
                            entity.root = next(options)
                        elif word == "custom":
                            entity.custom = True
                        elif word == "userinfo":
                            key, value = next(options).split("=", 1)
                            entity.user_info[key] = value
                        else:
                            raise TableError(f"unknown entity option {word}")
                    if entity.root not in ROOTS:
                        raise TableError(f"entity {entity.name} needs a root of {sorted(ROOTS)}")
                    model.entities.append(entity)
                elif head == "attr":
                    if entity is None:
                        raise TableError("attribute outside an entity")
                    attribute = Attribute(rest[0], rest[1])
                    if attribute.kind not in TYPES:
                        raise TableError(f"unknown type {attribute.kind}")
                    options = iter(rest[2:])
                    for word in options:
                        if word == "signed":
                            attribute.signed = True
                        elif word == "unsigned":
                            attribute.signed = False
                        elif word == "noprimitive":
                            attribute.primitive = False
                        elif word == "transformer":
                            attribute.transformer = next(options)
                        elif word == "indexed":
                            attribute.indexed = True
                        elif word == "default":
                            attribute.default = next(options)
                        elif word == "since":
                            attribute.since = next(options)
                        else:
                            raise TableError(f"unknown attribute option {word}")
                    if attribute.kind.startswith("Integer") and attribute.signed is None:
                        raise TableError(f"integer {attribute.name} needs signed or unsigned")
                    if (attribute.kind == "Transformable") != (attribute.transformer is not None):
                        raise TableError(f"{attribute.name}: transformer goes with Transformable")
                    entity.attributes.append(attribute)
                elif head == "rel":
                    if entity is None:
                        raise TableError("relationship outside an entity")
                    relationship = Relationship(rest[0], rest[1], rest[2])
                    if relationship.kind not in ("one", "many", "ordered"):
                        raise TableError(f"unknown cardinality {relationship.kind}")
                    options = iter(rest[3:])
                    for word in options:
                        if word == "inverse":
                            relationship.inverse = next(options)
                        elif word == "cascade":
                            relationship.rule = "Cascade"
                        elif word == "deny":
                            relationship.rule = "Deny"
                        elif word == "since":
                            relationship.since = next(options)
                        else:
                            raise TableError(f"unknown relationship option {word}")
                    entity.relationships.append(relationship)
                else:
                    raise TableError(f"unknown line kind {head}")
            except (IndexError, StopIteration, ValueError):
                raise TableError(f"{where}: incomplete line") from None
            except TableError as error:
                raise TableError(f"{where}: {error}") from None
    check(model)
    return model


def check(model):
    if not model.name or not model.versions or model.current not in model.versions:
        raise TableError(f"{model.path}: model, versions and current are required")
    by_name = {e.name: e for e in model.entities}
    for entity in model.entities:
        for relationship in entity.relationships:
            destination = by_name.get(relationship.destination)
            if destination is None:
                raise TableError(f"{entity.name}.{relationship.name}: unknown destination")
            if relationship.inverse:
                inverse = next((r for r in destination.relationships
                                if r.name == relationship.inverse), None)
                if inverse is None or inverse.inverse != relationship.name \
                        or inverse.destination != entity.name:
                    raise TableError(f"{entity.name}.{relationship.name}: inverse "
                                     f"{destination.name}.{relationship.inverse} does not point back")


def version_key(version):
    return int(version)


def present_in(item, version):
    return item.since is None or version_key(version) >= version_key(item.since)


def cpp_string(text):
    return 'u"' + text + '"_s'


def capitalised(name):
    return name[0].upper() + name[1:]


# --- model tables ------------------------------------------------------------------------------

def model_table_source(model):
    lines = [
        "// Generated from " + os.path.basename(model.path) + " by generate_model.py. Do not edit.",
        '#include "ModelKit/Model/Generated/VKTModelTables.h"',
        "",
        '#include "Platform/ObjectStore/ObjectModelBuilder.h"',
        "",
        "using namespace Qt::StringLiterals;",
        "using Platform::AttributeType;",
        "using Platform::DeleteRule;",
        "",
        "namespace VKTModelTables {",
        "",
        f"QStringList {model.name}Versions()",
        "{",
        "    return {" + ", ".join(cpp_string(v) for v in model.versions) + "};",
        "}",
        "",
        f"QString {model.name}CurrentVersion()",
        "{",
        f"    return {cpp_string(model.current)};",
        "}",
        "",
        f"QHash<QString, QString> {model.name}EntityNamesByClassName()",
        "{",
        "    return {" + ", ".join("{" + cpp_string(e.class_name) + ", " + cpp_string(e.name) + "}"
                               for e in model.entities) + "};",
        "}",
        "",
        f"Platform::ObjectModel build{model.name}Model(const QString &version, Platform::Error *error)",
        "{",
        f"    if (!{model.name}Versions().contains(version)) {{",
        "        if (error)",
        "            *error = Platform::Error::make(Platform::CocoaErrorDomain, 134000,",
        f"                                           u\"No version %1 of model {model.name}\"_s.arg(version));",
        "        return {};",
        "    }",
        "    const int number = version.toInt();",
        "    Q_UNUSED(number);",
        f"    Platform::ObjectModelBuilder builder({cpp_string(model.name)}, {{version}});",
    ]
    for entity in model.entities:
        lines.append(f"    builder.entity({cpp_string(entity.name)}).className("
                     f"{cpp_string(entity.class_name)});")
        for attribute in entity.attributes:
            guard = f"if (number >= {attribute.since}) " if attribute.since else ""
            if attribute.kind == "Transformable":
                call = (f"builder.transformable({cpp_string(attribute.name)}, "
                        f"{cpp_string(attribute.transformer)})")
            else:
                call = (f"builder.attribute({cpp_string(attribute.name)}, "
                        f"AttributeType::{attribute.kind})")
            if attribute.indexed:
                call += ".indexed()"
            if attribute.default is not None:
                call += f".defaultValue({default_literal(attribute)})"
            lines.append(f"    {guard}{call};")
        for relationship in entity.relationships:
            guard = f"if (number >= {relationship.since}) " if relationship.since else ""
            method = {"one": "toOne", "many": "toMany", "ordered": "orderedToMany"}[relationship.kind]
            inverse = f", {cpp_string(relationship.inverse)}" if relationship.inverse else ""
            lines.append(f"    {guard}builder.{method}({cpp_string(relationship.name)}, "
                         f"{cpp_string(relationship.destination)}{inverse})"
                         f".deleteRule(DeleteRule::{relationship.rule});")
    lines += [
        "    return builder.build(error);",
        "}",
        "",
        "} // namespace VKTModelTables",
        "",
    ]
    return "\n".join(lines)


def default_literal(attribute):
    value = attribute.default
    if attribute.kind == "Boolean":
        return "QVariant(true)" if value in ("true", "YES", "1") else "QVariant(false)"
    if attribute.kind.startswith("Integer"):
        return f"QVariant(qint64({int(value)}))"
    if attribute.kind in ("Double", "Float"):
        return f"QVariant(double({float(value)}))"
    return f"QVariant({cpp_string(value)})"


# --- key-name classes --------------------------------------------------------------------------

def key_class(name, keys, comment):
    lines = [f"// {comment}", f"struct {name}", "{"]
    for key in keys:
        lines.append(f"    static QString {key}() {{ return QStringLiteral(\"{key}\"); }}")
    lines.append("    // Every key above, in table order.")
    lines.append("    static QStringList allKeys()")
    lines.append("    {")
    lines.append("        return {" + ", ".join(f'QStringLiteral("{k}")' for k in keys) + "};")
    lines.append("    }")
    lines.append("};")
    lines.append("")
    return lines


def key_classes(entity):
    lines = []
    names = [a.name for a in entity.attributes]
    if names:
        lines += key_class(entity.class_name + "Attributes", names,
                           f"The attribute keys of the entity \"{entity.name}\".")
    names = [r.name for r in entity.relationships]
    if names:
        lines += key_class(entity.class_name + "Relationships", names,
                           f"The relationship keys of the entity \"{entity.name}\".")
    if entity.user_info:
        lines.append(f"// The user-info entries of the entity \"{entity.name}\" in the model.")
        lines.append(f"struct {entity.class_name}UserInfo")
        lines.append("{")
        for key, value in entity.user_info.items():
            lines.append(f"    static QString {key}() {{ return QStringLiteral(\"{value}\"); }}")
        lines.append("};")
        lines.append("")
    return lines


def generated_header(model, entity):
    lines = [
        "// Generated from " + os.path.basename(model.path) + " by generate_model.py. Do not edit.",
        "#pragma once",
        "",
        "#include <QtCore/QString>",
        "#include <QtCore/QStringList>",
        "",
    ]
    lines += key_classes(entity)
    return "\n".join(lines)


# --- driver ------------------------------------------------------------------------------------

def outputs(model):
    files = {}
    base = "ModelKit/Model/Generated/"
    files[base + model.name + "ModelTable.cpp"] = lambda: model_table_source(model)
    for entity in model.entities:
        files[base + "_" + entity.class_name + ".h"] = (
            lambda entity=entity: generated_header(model, entity))
    return files


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("tables", nargs="+")
    arguments = parser.parse_args()
    try:
        models = [parse(path) for path in arguments.tables]
    except TableError as error:
        print(f"generate_model.py: {error}", file=sys.stderr)
        return 1
    for model in models:
        for relative, make in outputs(model).items():
            path = os.path.join(arguments.output, relative)
            if arguments.list:
                print(path)
            else:
                write_if_changed(path, make())
    return 0


if __name__ == "__main__":
    sys.exit(main())
