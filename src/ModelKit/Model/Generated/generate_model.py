#!/usr/bin/env python3
"""Generates the stored-entity layer from the model tables (*.model in this folder).

For every model table it writes, under the output folder:
  ModelKit/Model/Generated/<Model>ModelTable.cpp   the Platform::ObjectModel of each version
  ModelKit/Model/Generated/_<Class>.h / .cpp       the generated base and key-name classes
  ModelKit/Model/<Class>.h / .cpp                  a plain entity class, for entities the table
                                                   does not mark "custom" (a hand-written class
                                                   of the same path lives in the source tree)

Usage: generate_model.py --output DIR --source DIR [--list] TABLE...
  --source is the src/ folder of the checkout: an entity marked "custom" must have its
  hand-written ModelKit/Model/<Class>.h there, and an entity not marked so must not (the plain
  generated class would silently stand beside it); either mistake stops the generator, and so
  does any other file of the source tree at a path it generates.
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
        self.wide = False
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
        self.entity_type = None
        self.link_type = None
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
                        elif word == "type":
                            entity.entity_type = int(next(options))
                        elif word == "linktype":
                            entity.link_type = int(next(options))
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
                        elif word == "wide":
                            attribute.wide = True
                        elif word == "default":
                            attribute.default = next(options)
                        elif word == "since":
                            attribute.since = next(options)
                        else:
                            raise TableError(f"unknown attribute option {word}")
                    if attribute.kind.startswith("Integer") and attribute.signed is None:
                        raise TableError(f"integer {attribute.name} needs signed or unsigned")
                    if attribute.wide and attribute.kind not in ("Integer16", "Integer32"):
                        raise TableError(f"{attribute.name}: wide goes with Integer16 or Integer32")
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
    for entity in model.entities:
        if entity.root == "VKTEntity" and entity.entity_type is None:
            raise TableError(f"{path}: entity {entity.name} on VKTEntity needs a type")
        if entity.root == "VKTLink" and entity.link_type is None:
            raise TableError(f"{path}: link entity {entity.name} needs a linktype")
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
    ] + [f'#include "ModelKit/Model/{e.class_name}.h"' for e in model.entities] + [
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
                     f"{cpp_string(entity.class_name)})")
        lines.append(f"        .factory([](const Platform::EntityDescription &entity) "
                     f"-> Platform::ManagedObject * {{ return new {entity.class_name}(entity); }});")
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
            if attribute.wide:
                call += ".wide()"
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


# Keys whose accessors the root class already declares (with behaviour of its own).
ROOT_KEYS = {
    "VKTEntity": {"name", "creationDate", "modificationDate", "uuidData", "creatingUser",
                  "modifyingUser", "owner"},
    "VKTLink": {"name", "creationDate", "modificationDate", "uuidData", "creatingUser",
                "modifyingUser", "owner"},
    "VKTModelObject": set(),
    "VKTNode": set(),
}

# Scalar attributes: (C++ type, expression reading the stored number v, boxing of the argument).
def scalar_form(attribute):
    kind, signed = attribute.kind, attribute.signed
    if attribute.wide:
        kind = "Integer64"
    if kind == "Boolean":
        return "bool", "v.toBool()", "QVariant(value)"
    if kind in ("Double", "Float"):
        return "double", "v.toDouble()", "QVariant(value)"
    if kind == "Integer16":
        if signed:
            return "qint64", "qint64(qint16(v.toLongLong()))", "QVariant(qint64(value))"
        return "quint64", "quint64(qint64(qint16(v.toLongLong())))", "QVariant::fromValue(quint64(value))"
    if kind == "Integer32":
        if signed:
            return "qint64", "qint64(qint32(v.toLongLong()))", "QVariant(qint64(value))"
        return "quint64", "quint64(quint32(v.toLongLong()))", "QVariant::fromValue(quint64(value))"
    if signed:
        return "qint64", "v.toLongLong()", "QVariant(qint64(value))"
    return "quint64", "quint64(v.toLongLong())", "QVariant::fromValue(quint64(value))"


def object_kind(attribute):
    return {"String": ("QString", "stringValue", "value.isNull()"),
            "Date": ("QDateTime", "dateValue", "!value.isValid()"),
            "Binary": ("QByteArray", "dataValue", "value.isNull()"),
            "Transformable": ("QByteArray", "dataValue", "value.isNull()")}[attribute.kind]


def own_attributes(entity):
    return [a for a in entity.attributes if a.name not in ROOT_KEYS[entity.root]]


def own_relationships(entity):
    return [r for r in entity.relationships if r.name not in ROOT_KEYS[entity.root]]


def class_of(model, entity_name):
    return next(e.class_name for e in model.entities if e.name == entity_name)


def generated_header(model, entity):
    base = "_" + entity.class_name
    related = sorted({class_of(model, r.destination) for r in own_relationships(entity)}
                     | {entity.class_name})
    lines = [
        "// Generated from " + os.path.basename(model.path) + " by generate_model.py. Do not edit.",
        "#pragma once",
        "",
        f'#include "ModelKit/Model/{entity.root}.h"',
        '#include "Platform/Foundation/IndexSet.h"',
        '#include "Platform/Foundation/MutableArrayProxy.h"',
        '#include "Platform/Foundation/MutableSetProxy.h"',
        '#include "Platform/ObjectStore/ObjectID.h"',
        "",
        "#include <QByteArray>",
        "#include <QDateTime>",
        "#include <QList>",
        "#include <QString>",
        "#include <QStringList>",
        "",
        "namespace Platform {",
        "class EntityDescription;",
        "class Error;",
        "class ManagedObjectContext;",
        "}",
    ]
    lines += [f"class {name};" for name in related]
    lines.append("")
    lines += key_classes(entity)
    lines += [
        f"// The object ID of an object of the entity \"{entity.name}\".",
        f"class {entity.class_name}ID : public Platform::ObjectID",
        "{",
        "public:",
        f"    {entity.class_name}ID() = default;",
        f"    explicit {entity.class_name}ID(const Platform::ObjectID &id) : Platform::ObjectID(id) {{ }}",
        "};",
        "",
        f"// The generated base of {entity.class_name}: the stored values of the entity \"{entity.name}\".",
        f"class {base} : public {entity.root}",
        "{",
        f"    TAVREL_OBJECT({base}, {entity.root})",
        "public:",
        f"    explicit {base}(const Platform::EntityDescription &entity);",
        "",
        f"    // \"{entity.name}\".",
        "    static QString entityName();",
        "    // A new object inserted into \\a moc_; the hard assertion \"Invalid parameter not",
        "    // satisfying: moc_\" fails without a context. Null, with \\a error saying why, when the",
        "    // store cannot give it a key (read-only, full disk): the caller must answer that.",
        f"    [[nodiscard]] static {entity.class_name} *insertInManagedObjectContext(Platform::ManagedObjectContext *moc_, Platform::Error *error);",
        "    // The same for callers that cannot go on without it: a failed insertion is a hard",
        "    // assertion, never a null object.",
        f"    static {entity.class_name} *insertInManagedObjectContext(Platform::ManagedObjectContext *moc_);",
        "    static const Platform::EntityDescription *",
        "    entityInManagedObjectContext(Platform::ManagedObjectContext *moc_);",
        f"    {entity.class_name}ID objectID() const;",
    ]
    if entity.entity_type is not None and entity.root == "VKTEntity":
        lines.append(f"    VKTEntityType entityType() const override {{ return {entity.entity_type}; }}")
    if entity.link_type is not None:
        lines.append(f"    VKTLinkType linkType() const override {{ return {entity.link_type}; }}")
    for attribute in own_attributes(entity):
        name, cap = attribute.name, capitalised(attribute.name)
        lines.append("")
        if attribute.scalar:
            ctype = scalar_form(attribute)[0]
            lines += [
                f"    QVariant {name}() const;",
                f"    void set{cap}(const QVariant &value);",
                f"    {ctype} {name}Value() const;",
                f"    void set{cap}Value({ctype} value);",
            ]
            if attribute.primitive:
                lines += [
                    f"    {ctype} primitive{cap}Value() const;",
                    f"    void setPrimitive{cap}Value({ctype} value);",
                ]
        else:
            ctype = object_kind(attribute)[0]
            lines += [
                f"    {ctype} {name}() const;",
                f"    void set{cap}(const {ctype} &value);",
            ]
    for relationship in own_relationships(entity):
        name, cap = relationship.name, capitalised(relationship.name)
        target = class_of(model, relationship.destination)
        lines.append("")
        if relationship.kind == "one":
            lines += [
                f"    {target} *{name}() const;",
                f"    void set{cap}({target} *value);",
            ]
            continue
        lines += [
            f"    QList<{target} *> {name}() const;",
            f"    void set{cap}(const QList<{target} *> &value);",
        ]
        if relationship.kind == "many":
            lines.append(f"    Platform::MutableSetProxy {name}Set();")
            continue
        lines += [
            f"    Platform::MutableArrayProxy {name}Set();",
            f"    void add{cap}(const QList<{target} *> &values);",
            f"    void remove{cap}(const QList<{target} *> &values);",
            f"    void add{cap}Object({target} *value);",
            f"    void remove{cap}Object({target} *value);",
            f"    void insertObjectIn{cap}AtIndex({target} *value, qsizetype index);",
            f"    void removeObjectFrom{cap}AtIndex(qsizetype index);",
            f"    void insert{cap}AtIndexes(const QList<{target} *> &values, const Platform::IndexSet &indexes);",
            f"    void remove{cap}AtIndexes(const Platform::IndexSet &indexes);",
            f"    void replaceObjectIn{cap}AtIndex(qsizetype index, {target} *value);",
            f"    void replace{cap}AtIndexesWith{cap}(const Platform::IndexSet &indexes, const QList<{target} *> &values);",
        ]
    lines += ["};", ""]
    return "\n".join(lines)


def generated_source(model, entity):
    base = "_" + entity.class_name
    related = sorted({class_of(model, r.destination) for r in own_relationships(entity)}
                     | {entity.class_name})
    lines = [
        "// Generated from " + os.path.basename(model.path) + " by generate_model.py. Do not edit.",
        f'#include "ModelKit/Model/Generated/{base}.h"',
        "",
    ]
    lines += [f'#include "ModelKit/Model/{name}.h"' for name in related]
    lines += [
        '#include "Platform/Foundation/Assertions.h"',
        '#include "Platform/ObjectStore/EntityDescription.h"',
        '#include "Platform/ObjectStore/ManagedObjectContext.h"',
        '#include "Platform/ObjectStore/ObjectModel.h"',
        "",
        "using namespace Qt::StringLiterals;",
        "",
        "#ifndef VKT_GENERATED_MANAGED_OBJECTS // once per unity group",
        "#define VKT_GENERATED_MANAGED_OBJECTS",
        "namespace {",
        "",
        "template<class T>",
        "QList<Platform::ManagedObject *> managedObjects(const QList<T *> &objects)",
        "{",
        "    QList<Platform::ManagedObject *> result;",
        "    result.reserve(objects.size());",
        "    for (T *object : objects)",
        "        result.append(object);",
        "    return result;",
        "}",
        "",
        "} // namespace",
        "#endif",
        "",
        f"const Platform::ObjectClass &{base}::staticObjectClass()",
        "{",
        f"    static const auto info = Platform::ObjectClass::Builder<{base}>({cpp_string(base)})",
    ]
    for attribute in own_attributes(entity):
        if not attribute.scalar:
            continue
        name, cap = attribute.name, capitalised(attribute.name)
        lines += [
            f"        .property({cpp_string(name + 'Value')}, &{base}::{name}Value, &{base}::set{cap}Value)",
            f"        .affecting({cpp_string(name + 'Value')}, {{{cpp_string(name)}}})",
            f"        .manual({cpp_string(name + 'Value')})",
        ]
    lines += [
        "        .build();",
        "    return info;",
        "}",
        "",
        f"{base}::{base}(const Platform::EntityDescription &entity)",
        f"    : {entity.root}(entity)",
        "{",
        "}",
        "",
        f"QString {base}::entityName()",
        "{",
        f"    return {cpp_string(entity.name)};",
        "}",
        "",
        f"{entity.class_name} *{base}::insertInManagedObjectContext(Platform::ManagedObjectContext *moc_, Platform::Error *error)",
        "{",
        "    TAVREL_PARAMETER_ASSERT(moc_);",
        f"    return dynamic_cast<{entity.class_name} *>(moc_->insertNewObject(entityName(), error));",
        "}",
        "",
        f"{entity.class_name} *{base}::insertInManagedObjectContext(Platform::ManagedObjectContext *moc_)",
        "{",
        "    TAVREL_PARAMETER_ASSERT(moc_);",
        f"    return dynamic_cast<{entity.class_name} *>(moc_->insertNewObject(entityName()));",
        "}",
        "",
        f"const Platform::EntityDescription *{base}::entityInManagedObjectContext(Platform::ManagedObjectContext *moc_)",
        "{",
        "    TAVREL_PARAMETER_ASSERT(moc_);",
        "    return moc_->model().entityNamed(entityName());",
        "}",
        "",
        f"{entity.class_name}ID {base}::objectID() const",
        "{",
        "    // Variants of the typed ID then compare and convert as the ObjectID it is.",
        f"    [[maybe_unused]] static const bool registered = Platform::ObjectID::registerSubtype<{entity.class_name}ID>();",
        f"    return {entity.class_name}ID(Platform::ManagedObject::objectID());",
        "}",
    ]
    for attribute in own_attributes(entity):
        name, cap, key = attribute.name, capitalised(attribute.name), cpp_string(attribute.name)
        lines.append("")
        if attribute.scalar:
            ctype, read, box = scalar_form(attribute)
            lines += [
                f"QVariant {base}::{name}() const",
                "{",
                f"    return value({key});",
                "}",
                "",
                f"void {base}::set{cap}(const QVariant &value)",
                "{",
                f"    setValue({key}, value);",
                "}",
                "",
                f"{ctype} {base}::{name}Value() const",
                "{",
                f"    const QVariant v = value({key});",
                f"    return {read};",
                "}",
                "",
                f"void {base}::set{cap}Value({ctype} value)",
                "{",
                f"    setValue({key}, {box});",
                "}",
            ]
            if attribute.primitive:
                lines += [
                    "",
                    f"{ctype} {base}::primitive{cap}Value() const",
                    "{",
                    f"    const QVariant v = primitiveValue({key});",
                    f"    return {read};",
                    "}",
                    "",
                    f"void {base}::setPrimitive{cap}Value({ctype} value)",
                    "{",
                    f"    setPrimitiveValue({key}, {box});",
                    "}",
                ]
        else:
            ctype, reader, nil = object_kind(attribute)
            lines += [
                f"{ctype} {base}::{name}() const",
                "{",
                f"    return {reader}({key});",
                "}",
                "",
                f"void {base}::set{cap}(const {ctype} &value)",
                "{",
                f"    setValue({key}, {nil} ? QVariant() : QVariant(value));",
                "}",
            ]
    for relationship in own_relationships(entity):
        name, cap, key = relationship.name, capitalised(relationship.name), cpp_string(relationship.name)
        target = class_of(model, relationship.destination)
        lines.append("")
        if relationship.kind == "one":
            # A link's ends go through the root, which keeps their backups.
            store = ("setLinkEnd" if entity.root == "VKTLink" and name in ("source", "target")
                     else "setToOne")
            lines += [
                f"{target} *{base}::{name}() const",
                "{",
                f"    return toOneAs<{target}>({key});",
                "}",
                "",
                f"void {base}::set{cap}({target} *value)",
                "{",
                f"    {store}({key}, value);",
                "}",
            ]
            continue
        lines += [
            f"QList<{target} *> {base}::{name}() const",
            "{",
            f"    return toManyAs<{target}>({key});",
            "}",
            "",
            f"void {base}::set{cap}(const QList<{target} *> &value)",
            "{",
            f"    setToMany({key}, managedObjects(value));",
            "}",
            "",
        ]
        if relationship.kind == "many":
            lines += [
                f"Platform::MutableSetProxy {base}::{name}Set()",
                "{",
                f"    willAccessValueForKey({key});",
                f"    Platform::MutableSetProxy result = mutableSetValueForKey({key});",
                f"    didAccessValueForKey({key});",
                "    return result;",
                "}",
            ]
            continue
        lines += [
            f"Platform::MutableArrayProxy {base}::{name}Set()",
            "{",
            f"    willAccessValueForKey({key});",
            f"    Platform::MutableArrayProxy result = mutableOrderedSetValueForKey({key});",
            f"    didAccessValueForKey({key});",
            "    return result;",
            "}",
            "",
            f"void {base}::add{cap}(const QList<{target} *> &values)",
            "{",
            f"    addToMany({key}, managedObjects(values));",
            "}",
            "",
            f"void {base}::remove{cap}(const QList<{target} *> &values)",
            "{",
            f"    removeFromToMany({key}, managedObjects(values));",
            "}",
            "",
            f"void {base}::add{cap}Object({target} *value)",
            "{",
            f"    addToMany({key}, value);",
            "}",
            "",
            f"void {base}::remove{cap}Object({target} *value)",
            "{",
            f"    removeFromToMany({key}, value);",
            "}",
            "",
            f"void {base}::insertObjectIn{cap}AtIndex({target} *value, qsizetype index)",
            "{",
            f"    changeOrderedToMany({key}, Platform::KeyValueChange::Insertion, Platform::IndexSet(index), {{value}});",
            "}",
            "",
            f"void {base}::removeObjectFrom{cap}AtIndex(qsizetype index)",
            "{",
            f"    changeOrderedToMany({key}, Platform::KeyValueChange::Removal, Platform::IndexSet(index));",
            "}",
            "",
            f"void {base}::insert{cap}AtIndexes(const QList<{target} *> &values, const Platform::IndexSet &indexes)",
            "{",
            f"    changeOrderedToMany({key}, Platform::KeyValueChange::Insertion, indexes, managedObjects(values));",
            "}",
            "",
            f"void {base}::remove{cap}AtIndexes(const Platform::IndexSet &indexes)",
            "{",
            f"    changeOrderedToMany({key}, Platform::KeyValueChange::Removal, indexes);",
            "}",
            "",
            f"void {base}::replaceObjectIn{cap}AtIndex(qsizetype index, {target} *value)",
            "{",
            f"    changeOrderedToMany({key}, Platform::KeyValueChange::Replacement, Platform::IndexSet(index), {{value}});",
            "}",
            "",
            f"void {base}::replace{cap}AtIndexesWith{cap}(const Platform::IndexSet &indexes, const QList<{target} *> &values)",
            "{",
            f"    changeOrderedToMany({key}, Platform::KeyValueChange::Replacement, indexes, managedObjects(values));",
            "}",
        ]
    lines.append("")
    return "\n".join(lines)


def plain_class_header(model, entity):
    name, base = entity.class_name, "_" + entity.class_name
    return "\n".join([
        "// Generated from " + os.path.basename(model.path) + " by generate_model.py. Do not edit.",
        "// A class without behaviour of its own yet; mark the entity \"custom\" in the table to",
        "// write it by hand.",
        "#pragma once",
        "",
        f'#include "ModelKit/Model/Generated/{base}.h"',
        "",
        f"class {name} : public {base}",
        "{",
        f"    TAVREL_OBJECT({name}, {base})",
        "public:",
        f"    using {base}::{base};",
        "};",
        "",
    ])


def plain_class_source(model, entity):
    name = entity.class_name
    return "\n".join([
        "// Generated from " + os.path.basename(model.path) + " by generate_model.py. Do not edit.",
        f'#include "ModelKit/Model/{name}.h"',
        "",
        "using namespace Qt::StringLiterals;",
        "",
        f"const Platform::ObjectClass &{name}::staticObjectClass()",
        "{",
        f"    static const auto info = Platform::ObjectClass::Builder<{name}>({cpp_string(name)}).build();",
        "    return info;",
        "}",
        "",
    ])


# --- driver ------------------------------------------------------------------------------------

def outputs(model):
    files = {}
    base = "ModelKit/Model/Generated/"
    files[base + model.name + "ModelTable.cpp"] = lambda: model_table_source(model)
    for entity in model.entities:
        files[base + "_" + entity.class_name + ".h"] = (
            lambda entity=entity: generated_header(model, entity))
        files[base + "_" + entity.class_name + ".cpp"] = (
            lambda entity=entity: generated_source(model, entity))
        if not entity.custom:
            plain = "ModelKit/Model/" + entity.class_name
            files[plain + ".h"] = lambda entity=entity: plain_class_header(model, entity)
            files[plain + ".cpp"] = lambda entity=entity: plain_class_source(model, entity)
    return files


def check_hand_written(model, source):
    """The hand-written entity classes in the source tree agree with the table's "custom" marks."""
    problems = []
    table = os.path.basename(model.path)
    for entity in model.entities:
        header = os.path.join("ModelKit", "Model", entity.class_name + ".h")
        present = os.path.isfile(os.path.join(source, header))
        if entity.custom and not present:
            problems.append(f"{table}: the entity {entity.name} is marked custom, but its class "
                            f"src/{header} does not exist: write it or drop the mark")
        elif not entity.custom and present:
            problems.append(f"{table}: src/{header} is hand-written, but the entity "
                            f"{entity.name} is not marked custom: mark it custom in the table "
                            f"or remove the file (a plain class is generated for it)")
    # Any other file of the source tree at a generated path comes first on the include path (or
    # is compiled beside the generated one): the generated file would silently not be used.
    reported = {os.path.join("ModelKit", "Model", entity.class_name + ".h")
                for entity in model.entities if not entity.custom}
    for relative in outputs(model):
        path = os.path.normpath(relative)
        if path not in reported and os.path.isfile(os.path.join(source, path)):
            problems.append(f"{table}: src/{relative} stands where the generator writes a file "
                            f"of its own, which it would hide: remove or rename it")
    return problems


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
    parser.add_argument("--source", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("tables", nargs="+")
    arguments = parser.parse_args()
    try:
        models = [parse(path) for path in arguments.tables]
    except TableError as error:
        print(f"generate_model.py: {error}", file=sys.stderr)
        return 1
    problems = [problem for model in models for problem in check_hand_written(model, arguments.source)]
    if problems:
        for problem in problems:
            print(f"generate_model.py: {problem}", file=sys.stderr)
        return 1
    for model in models:
        if not arguments.list:
            # A class that became hand-written must not leave its old plain form behind.
            for entity in model.entities:
                if entity.custom:
                    for suffix in (".h", ".cpp"):
                        stale = os.path.join(arguments.output, "ModelKit/Model",
                                             entity.class_name + suffix)
                        if os.path.exists(stale):
                            os.remove(stale)
        for relative, make in outputs(model).items():
            path = os.path.join(arguments.output, relative)
            if arguments.list:
                print(path)
            else:
                write_if_changed(path, make())
    return 0


if __name__ == "__main__":
    sys.exit(main())
