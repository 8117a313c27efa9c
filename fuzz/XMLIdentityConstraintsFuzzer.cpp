// Feeds arbitrary bytes, as a document, to the validation against a schema whose keys and
// references are checked beside libxml2's validator, and to the validation against the same
// schema with one more constraint of a form that leaves all of them to libxml2: both always
// give the same answer (valid, or the same kind of error) for every well-formed document, and
// neither crashes.

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/XML/XMLSchema.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray identityFuzzSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:simpleType name="idText">
    <xs:restriction base="xs:string">
      <xs:pattern value="[a-z0-9]+"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:complexType name="linkType">
    <xs:attribute name="src" type="idText" use="required"/>
  </xs:complexType>
  <xs:complexType name="rootType">
    <xs:sequence>
      <xs:element name="a" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="c" minOccurs="0" maxOccurs="unbounded">
              <xs:complexType>
                <xs:attribute name="id" type="idText"/>
                <xs:attribute name="ref" type="idText"/>
              </xs:complexType>
            </xs:element>
          </xs:sequence>
          <xs:attribute name="id" type="idText"/>
        </xs:complexType>
      </xs:element>
      <xs:element name="b" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:attribute name="ref" type="idText"/>
          <xs:attribute name="u" type="xs:string"/>
          <xs:attribute name="v" type="idText"/>
        </xs:complexType>
      </xs:element>
      <xs:element name="p" minOccurs="0" maxOccurs="unbounded">
        <xs:complexType>
          <xs:attribute name="x" type="xs:string"/>
          <xs:attribute name="y" type="xs:string"/>
        </xs:complexType>
      </xs:element>
      <xs:element name="links" minOccurs="0">
        <xs:complexType>
          <xs:choice minOccurs="0" maxOccurs="unbounded">
            <xs:element name="l1" type="linkType"/>
            <xs:element name="l2" type="linkType"/>
          </xs:choice>
        </xs:complexType>
      </xs:element>
    </xs:sequence>
  </xs:complexType>
  <xs:element name="plain" type="rootType"/>
  <xs:element name="r" type="rootType">
    <xs:key name="aKey">
      <xs:selector xpath="a"/>
      <xs:field xpath="@id"/>
    </xs:key>
    <xs:key name="cKey">
      <xs:selector xpath="a/c | .//c"/>
      <xs:field xpath="./@id"/>
    </xs:key>
    <xs:unique name="bUnique">
      <xs:selector xpath="b"/>
      <xs:field xpath="@u"/>
    </xs:unique>
    <xs:unique name="pairUnique">
      <xs:selector xpath="p"/>
      <xs:field xpath="@x"/>
      <xs:field xpath="@y"/>
    </xs:unique>
    <xs:keyref name="bRef" refer="aKey">
      <xs:selector xpath="b"/>
      <xs:field xpath="@ref|@v"/>
    </xs:keyref>
    <xs:keyref name="cRef" refer="aKey">
      <xs:selector xpath=".//c"/>
      <xs:field xpath="attribute::ref"/>
    </xs:keyref>
    <xs:keyref name="linkRef" refer="cKey">
      <xs:selector xpath="links/*"/>
      <xs:field xpath="@src"/>
    </xs:keyref>
    <xs:keyref name="pairRef" refer="pairUnique">
      <xs:selector xpath="b"/>
      <xs:field xpath="@ref"/>
      <xs:field xpath="@u"/>
    </xs:keyref>
  </xs:element>
</xs:schema>
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Platform::CapturingDiagnosticsSink sink;
    static const auto checked
        = Platform::XMLSchema::fromData(identityFuzzSchema, QStringLiteral("keys.xsd"));
    static const auto byLibxml2 = [] {
        QByteArray schema = identityFuzzSchema;
        schema.replace("    <xs:key name=\"aKey\">",
                       "    <xs:unique name=\"neverSelected\">\n"
                       "      <xs:selector xpath=\"links/none\"/>\n"
                       "      <xs:field xpath=\"child\"/>\n"
                       "    </xs:unique>\n"
                       "    <xs:key name=\"aKey\">");
        return Platform::XMLSchema::fromData(schema, QStringLiteral("keys.xsd"));
    }();
    if (!checked || !byLibxml2)
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Platform::Error error, expected;
    const bool valid = checked->validateData(bytes, QStringLiteral("doc.xml"), &error);
    // Both parse alike; libxml2's own identity tables leak when a parse stops inside an element
    // (seen with 2.9.14), so only well-formed documents go to the reference.
    if (!valid && error.isNull())
        std::abort();
    if (!valid && error.code() == Platform::XMLNotWellFormedError)
        return 0;
    const bool validForLibxml2
        = byLibxml2->validateData(bytes, QStringLiteral("doc.xml"), &expected);
    if (valid != validForLibxml2)
        std::abort();
    if (!valid && (error.isNull() || error.code() != expected.code()))
        std::abort();
    return 0;
}
