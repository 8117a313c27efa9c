<?xml version="1.0" encoding="UTF-8"?>
<!-- The code cloud in code colours: every code of the project by name, its name in one of six sizes by its
     number of quotations (the most quoted code the largest), in the code's colour. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-public="-//W3C//DTD HTML 4.01//EN"
              doctype-system="http://www.w3.org/TR/html4/strict.dtd"/>

  <xsl:variable name="maximum">
    <xsl:for-each select="/ziziziRU/codes/code">
      <xsl:sort select="@qCount" data-type="number" order="descending"/>
      <xsl:if test="position() = 1">
        <xsl:value-of select="number(@qCount)"/>
      </xsl:if>
    </xsl:for-each>
  </xsl:variable>

  <xsl:template match="/">
    <html>
      <head>
        <title>Code Cloud with Code Colors</title>
        <link rel="stylesheet" type="text/css" href="styles/report.css"/>
      </head>
      <body>
        <div class="header">
          <img src="images/report_cloud.svg" alt=""/>
          <div>
            <h1>Code Cloud with Code Colors</h1>
            <p class="project"><xsl:value-of select="/ziziziRU/dovaZode/@name"/></p>
          </div>
        </div>
        <xsl:choose>
          <xsl:when test="/ziziziRU/codes/code">
            <div class="cloud">
              <xsl:for-each select="/ziziziRU/codes/code">
                <xsl:sort select="@name"/>
                <xsl:call-template name="code"/>
                <xsl:text> </xsl:text>
              </xsl:for-each>
            </div>
          </xsl:when>
          <xsl:otherwise>
            <p class="empty">The project has no codes.</p>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <!-- One code: 1 for no quotations, up to 6 for the most quoted; a code without a colour in
       dark grey. -->
  <xsl:template name="code">
    <xsl:variable name="count" select="number(@qCount)"/>
    <xsl:variable name="step">
      <xsl:choose>
        <xsl:when test="not($maximum &gt; 0) or not($count &gt; 0)">1</xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="1 + floor(5 * $count div $maximum)"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <span class="code size{$step}" title="{@name}: {@qCount}">
      <xsl:attribute name="style">
        <xsl:choose>
          <xsl:when test="string-length(@color) = 6">color: #<xsl:value-of select="@color"/></xsl:when>
          <xsl:otherwise>color: #404040</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <xsl:value-of select="@name"/>
    </span>
  </xsl:template>
</xsl:stylesheet>
