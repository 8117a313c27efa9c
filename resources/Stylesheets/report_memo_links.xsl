<?xml version="1.0" encoding="UTF-8"?>
<!-- The code-code links: each link's source code, relation and target code, with the link's
     comments, ordered by source then target name. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-public="-//W3C//DTD HTML 4.01//EN"
              doctype-system="http://www.w3.org/TR/html4/strict.dtd"/>

  <xsl:key name="code" match="/ziziziRU/codes/code" use="@id"/>
  <xsl:key name="relation" match="/ziziziRU/links/codeLinkProtos/codeLinkProto" use="@id"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>List of Code-Code Links with Comments</title>
        <link rel="stylesheet" type="text/css" href="styles/report.css"/>
      </head>
      <body>
        <div class="header">
          <img src="images/report_links.svg" alt=""/>
          <div>
            <h1>List of Code-Code Links with Comments</h1>
            <p class="project"><xsl:value-of select="/ziziziRU/dovaZode/@name"/></p>
          </div>
        </div>
        <xsl:choose>
          <xsl:when test="/ziziziRU/links/codeLinks/codeLink">
            <table class="links">
              <tr>
                <th>Code</th>
                <th>Relation</th>
                <th>Linked code</th>
                <th>Comment</th>
              </tr>
              <xsl:for-each select="/ziziziRU/links/codeLinks/codeLink">
                <xsl:sort select="key('code', @source)/@name"/>
                <xsl:sort select="key('code', @target)/@name"/>
                <xsl:apply-templates select="."/>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise>
            <p class="empty">The project has no code-code links.</p>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="codeLink">
    <xsl:variable name="relation" select="key('relation', @rel)"/>
    <tr>
      <td class="source"><xsl:value-of select="key('code', @source)/@name"/></td>
      <td class="relation">
        <xsl:choose>
          <xsl:when test="$relation and string($relation/@descr) != ''">
            <xsl:value-of select="$relation/@descr"/>
          </xsl:when>
          <xsl:when test="$relation">
            <xsl:value-of select="$relation/@id"/>
          </xsl:when>
          <xsl:otherwise>&#8212;</xsl:otherwise>
        </xsl:choose>
      </td>
      <td class="target"><xsl:value-of select="key('code', @target)/@name"/></td>
      <td class="comment">
        <xsl:for-each select="comment">
          <xsl:for-each select="p">
            <p><xsl:value-of select="."/></p>
          </xsl:for-each>
        </xsl:for-each>
      </td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
