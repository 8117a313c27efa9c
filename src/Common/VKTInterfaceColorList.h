#pragma once

// The palette's colours as X-macro lists, expanded by VKTInterfaceColor.h into declarations and by
// VKTInterfaceColor.cpp into definitions, so that each colour is named exactly once.

// System colours: X_PALETTE(name, group, role) reads the application palette on every call;
// X_FIXED_SYSTEM(name, expression) is a fixed standard colour.
#define VKT_INTERFACE_SYSTEM_COLORS(X_PALETTE, X_FIXED_SYSTEM)                                     \
    X_FIXED_SYSTEM(tertiaryLabel, withAlpha(paletteColor(QPalette::Active, QPalette::Text), 0.26)) \
    X_FIXED_SYSTEM(secondaryLabel, withAlpha(paletteColor(QPalette::Active, QPalette::Text), 0.5)) \
    X_PALETTE(text, QPalette::Active, QPalette::Text)                                              \
    X_PALETTE(selectedText, QPalette::Active, QPalette::HighlightedText)                           \
    X_PALETTE(selectedTextBackground, QPalette::Active, QPalette::Highlight)                       \
    X_PALETTE(link, QPalette::Active, QPalette::Link)                                              \
    X_PALETTE(control, QPalette::Active, QPalette::Button)                                         \
    X_PALETTE(controlText, QPalette::Active, QPalette::ButtonText)                                 \
    X_PALETTE(disabledControlText, QPalette::Disabled, QPalette::ButtonText)                       \
    X_PALETTE(selectedControl, QPalette::Active, QPalette::Highlight)                              \
    X_PALETTE(alternateSelectedControlText, QPalette::Active, QPalette::HighlightedText)           \
    X_PALETTE(windowBackground, QPalette::Active, QPalette::Window)                                \
    X_PALETTE(shadow, QPalette::Active, QPalette::Shadow)                                          \
    X_PALETTE(alternateSelectedControl, QPalette::Active, QPalette::Highlight)                     \
    X_PALETTE(secondarySelectedControl, QPalette::Inactive, QPalette::Highlight)                   \
    X_FIXED_SYSTEM(systemRed, rgba(1.0, 0.231, 0.188, 1.0))                                        \
    X_FIXED_SYSTEM(clear, grey(0.0, 0.0))                                                          \
    X_FIXED_SYSTEM(black, grey(0.0, 1.0))                                                          \
    X_FIXED_SYSTEM(blue, rgba(0.0, 0.0, 1.0, 1.0))                                                 \
    X_FIXED_SYSTEM(gray, grey(0.5, 1.0))                                                           \
    X_FIXED_SYSTEM(green, rgba(0.0, 1.0, 0.0, 1.0))                                                \
    X_FIXED_SYSTEM(lightGray, grey(2.0 / 3.0, 1.0))                                                \
    X_FIXED_SYSTEM(orange, rgba(1.0, 0.5, 0.0, 1.0))                                               \
    X_FIXED_SYSTEM(red, rgba(1.0, 0.0, 0.0, 1.0))                                                  \
    X_FIXED_SYSTEM(white, grey(1.0, 1.0))                                                          \
    X_FIXED_SYSTEM(yellow, rgba(1.0, 1.0, 0.0, 1.0))

// Fixed colours named after their components, made once: X_RGB(name, r, g, b, a),
// X_WHITE(name, white, a).
#define VKT_INTERFACE_FIXED_COLORS(X_RGB, X_WHITE)                                                 \
    X_RGB(calibratedRed_0_0_green_0_0_blue_0_0_alpha_1_0, 0.0, 0.0, 0.0, 1.0)                      \
    X_RGB(calibratedRed_0_0_green_0_0_blue_1_0_alpha_0_2, 0.0, 0.0, 1.0, 0.2)                      \
    X_RGB(calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_6, 0.035, 0.315, 0.815, 0.6)          \
    X_RGB(calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_8, 0.035, 0.315, 0.815, 0.8)          \
    X_RGB(calibratedRed_0_055_green_0_380_blue_0_725_alpha_1_0, 0.055, 0.380, 0.725, 1.0)          \
    X_RGB(calibratedRed_0_153_green_0_447_blue_0_753_alpha_1_0, 0.153, 0.447, 0.753, 1.0)          \
    X_RGB(calibratedRed_0_155_green_0_343_blue_0_941_alpha_1_0, 0.155, 0.343, 0.941, 1.0)          \
    X_RGB(calibratedRed_0_2_green_0_2_blue_1_0_alpha_1_0, 0.2, 0.2, 1.0, 1.0)                      \
    X_RGB(calibratedRed_0_220_green_0_224_blue_0_231_alpha_1_0, 0.220, 0.224, 0.231, 1.0)          \
    X_RGB(calibratedRed_0_384_green_0_471_blue_0_580_alpha_1_0, 0.384, 0.471, 0.580, 1.0)          \
    X_RGB(calibratedRed_0_5_green_0_5_blue_0_5_alpha_0_5, 0.5, 0.5, 0.5, 0.5)                      \
    X_RGB(calibratedRed_0_505_green_0_556_blue_0_673_alpha_1_0, 0.505, 0.556, 0.673, 1.0)          \
    X_RGB(calibratedRed_0_6_green_0_25_blue_0_25_alpha_1_0, 0.6, 0.25, 0.25, 1.0)                  \
    X_RGB(calibratedRed_0_647_green_0_647_blue_0_647_alpha_1_0, 0.647, 0.647, 0.647, 1.0)          \
    X_RGB(calibratedRed_0_715_green_0_753_blue_0_845_alpha_1_0, 0.715, 0.753, 0.845, 1.0)          \
    X_RGB(calibratedRed_0_72_green_1_0_blue_0_727_alpha_1_0, 0.72, 1.0, 0.727, 1.0)                \
    X_RGB(calibratedRed_0_737_green_0_835_blue_0_933_alpha_0_6, 0.737, 0.835, 0.933, 0.6)          \
    X_RGB(calibratedRed_0_737_green_0_835_blue_0_933_alpha_1_0, 0.737, 0.835, 0.933, 1.0)          \
    X_RGB(calibratedRed_0_741_green_0_749_blue_0_831_alpha_1_0, 0.741, 0.749, 0.831, 1.0)          \
    X_RGB(calibratedRed_0_745_green_0_725_blue_0_725_alpha_1_0, 0.745, 0.725, 0.725, 1.0)          \
    X_RGB(calibratedRed_0_764_green_0_845_blue_0_931_alpha_1_0, 0.764, 0.845, 0.931, 1.0)          \
    X_RGB(calibratedRed_0_784_green_0_784_blue_0_784_alpha_1_0, 0.784, 0.784, 0.784, 1.0)          \
    X_RGB(calibratedRed_0_863_green_0_830_blue_0_453_alpha_1_0, 0.863, 0.830, 0.453, 1.0)          \
    X_RGB(calibratedRed_0_898_green_0_510_blue_0_271_alpha_0_3, 0.898, 0.510, 0.271, 0.3)          \
    X_RGB(calibratedRed_0_922_green_0_925_blue_0_976_alpha_1_0, 0.922, 0.925, 0.976, 1.0)          \
    X_RGB(calibratedRed_0_945_green_0_929_blue_0_718_alpha_0_7, 0.945, 0.929, 0.718, 0.7)          \
    X_RGB(calibratedRed_0_953_green_0_969_blue_0_986_alpha_1_0, 0.953, 0.969, 0.986, 1.0)          \
    X_RGB(calibratedRed_0_980_green_0_966_blue_0_784_alpha_1_0, 0.980, 0.966, 0.784, 1.0)          \
    X_RGB(calibratedRed_0_985_green_0_8_blue_0_8_alpha_1_0, 0.985, 0.8, 0.8, 1.0)                  \
    X_RGB(calibratedRed_0_986_green_0_0_blue_0_027_alpha_0_03, 0.986, 0.0, 0.027, 0.03)            \
    X_RGB(calibratedRed_0_986_green_0_937_blue_0_663_alpha_1_0, 0.986, 0.937, 0.663, 1.0)          \
    X_RGB(calibratedRed_0_994_green_0_691_blue_0_036_alpha_0_7, 0.994, 0.691, 0.036, 0.7)          \
    X_RGB(calibratedRed_1_0_green_0_578_blue_0_0_alpha_1_0, 1.0, 0.578, 0.0, 1.0)                  \
    X_RGB(calibratedRed_1_0_green_0_757_blue_0_0_alpha_1_0, 1.0, 0.757, 0.0, 1.0)                  \
    X_RGB(calibratedRed_1_0_green_1_0_blue_1_0_alpha_0_8, 1.0, 1.0, 1.0, 0.8)                      \
    X_RGB(calibratedRed_1_0_green_1_0_blue_1_0_alpha_1_0, 1.0, 1.0, 1.0, 1.0)                      \
    X_WHITE(calibratedWhite_0_0_alpha_0_05, 0.0, 0.05)                                             \
    X_WHITE(calibratedWhite_0_0_alpha_0_1, 0.0, 0.1)                                               \
    X_WHITE(calibratedWhite_0_0_alpha_0_2, 0.0, 0.2)                                               \
    X_WHITE(calibratedWhite_0_0_alpha_0_3, 0.0, 0.3)                                               \
    X_WHITE(calibratedWhite_0_0_alpha_0_33, 0.0, 0.33)                                             \
    X_WHITE(calibratedWhite_0_0_alpha_0_6, 0.0, 0.6)                                               \
    X_WHITE(calibratedWhite_0_1_alpha_0_7, 0.1, 0.7)                                               \
    X_WHITE(calibratedWhite_0_384_alpha_1_0, 0.384, 1.0)                                           \
    X_WHITE(calibratedWhite_0_4_alpha_1_0, 0.4, 1.0)                                               \
    X_WHITE(calibratedWhite_0_416_alpha_1_0, 0.416, 1.0)                                           \
    X_WHITE(calibratedWhite_0_45_alpha_0_1, 0.45, 0.1)                                             \
    X_WHITE(calibratedWhite_0_45_alpha_1_0, 0.45, 1.0)                                             \
    X_WHITE(calibratedWhite_0_475_alpha_1_0, 0.475, 1.0)                                           \
    X_WHITE(calibratedWhite_0_5_alpha_0_0, 0.5, 0.0)                                               \
    X_WHITE(calibratedWhite_0_5_alpha_0_2, 0.5, 0.2)                                               \
    X_WHITE(calibratedWhite_0_5_alpha_0_25, 0.5, 0.25)                                             \
    X_WHITE(calibratedWhite_0_5_alpha_1_0, 0.5, 1.0)                                               \
    X_WHITE(calibratedWhite_0_6_alpha_0_5, 0.6, 0.5)                                               \
    X_WHITE(calibratedWhite_0_645_alpha_1_0, 0.645, 1.0)                                           \
    X_WHITE(calibratedWhite_0_663_alpha_1_0, 0.663, 1.0)                                           \
    X_WHITE(calibratedWhite_0_7_alpha_1_0, 0.7, 1.0)                                               \
    X_WHITE(calibratedWhite_0_756_alpha_1_0, 0.756, 1.0)                                           \
    X_WHITE(calibratedWhite_0_8_alpha_1_0, 0.8, 1.0)                                               \
    X_WHITE(calibratedWhite_0_85_alpha_0_9, 0.85, 0.9)                                             \
    X_WHITE(calibratedWhite_0_85_alpha_1_0, 0.85, 1.0)                                             \
    X_WHITE(calibratedWhite_0_863_alpha_1_0, 0.863, 1.0)                                           \
    X_WHITE(calibratedWhite_0_88_alpha_1_0, 0.88, 1.0)                                             \
    X_WHITE(calibratedWhite_0_9_alpha_1_0, 0.9, 1.0)                                               \
    X_WHITE(calibratedWhite_0_91_alpha_1_0, 0.91, 1.0)                                             \
    X_WHITE(calibratedWhite_0_925_alpha_0_9, 0.925, 0.9)                                           \
    X_WHITE(calibratedWhite_0_925_alpha_1_0, 0.925, 1.0)                                           \
    X_WHITE(calibratedWhite_0_95_alpha_1_0, 0.95, 1.0)                                             \
    X_WHITE(calibratedWhite_0_965_alpha_1_0, 0.965, 1.0)                                           \
    X_WHITE(calibratedWhite_0_975_alpha_1_0, 0.975, 1.0)                                           \
    X_WHITE(calibratedWhite_0_99_alpha_1_0, 0.99, 1.0)                                             \
    X_WHITE(calibratedWhite_1_0_alpha_0_2, 1.0, 0.2)                                               \
    X_WHITE(calibratedWhite_1_0_alpha_0_4, 1.0, 0.4)                                               \
    X_WHITE(calibratedWhite_1_0_alpha_0_5, 1.0, 0.5)                                               \
    X_WHITE(calibratedWhite_1_0_alpha_0_6, 1.0, 0.6)                                               \
    X_WHITE(calibratedWhite_1_0_alpha_0_8, 1.0, 0.8)                                               \
    X_WHITE(calibratedWhite_1_0_alpha_0_95, 1.0, 0.95)                                             \
    X_WHITE(calibratedWhite_1_0_alpha_1_0, 1.0, 1.0)

// Colours named after their use. X_NAMED: an appearance-following colour (the fallback stands for
// both appearances); X_CACHED: made once; X_SYSTEM: looked up or made on every call.
#define VKT_INTERFACE_SEMANTIC_COLORS(X_NAMED, X_CACHED, X_SYSTEM)                                 \
    X_NAMED(standardBackground, grey(0.925, 1.0))                                                  \
    X_NAMED(navigationBackground, rgba(0.888, 0.906, 0.931, 1.0))                                  \
    X_NAMED(disabledNavigationBackground, grey(0.961, 1.0))                                        \
    X_CACHED(globalDocumentFilterBackground, rgba(0.907, 0.952, 0.961, 1.0))                       \
    X_CACHED(globalTagFilterBackground, rgba(0.942, 0.968, 0.936, 1.0))                            \
    X_CACHED(globalQuotationFilterBackground, rgba(0.989, 0.951, 0.916, 1.0))                      \
    X_CACHED(globalMemoFilterBackground, rgba(0.988, 0.913, 0.956, 1.0))                           \
    X_CACHED(globalNetworkFilterBackground, rgba(0.951, 0.940, 0.966, 1.0))                        \
    X_CACHED(localFilterBackground, rgba(1.0, 0.984, 0.849, 1.0))                                  \
    X_CACHED(synchroListEntryOverlayFill, rgba(0.808, 1.0, 0.775, 1.0))                            \
    X_CACHED(synchroListEntryOverlayHighlightedFill, synchroListEntryOverlayFill())                \
    X_CACHED(synchroListEntryOverlayBorder, rgba(0.353, 0.707, 0.275, 1.0))                        \
    X_CACHED(synchroListEntryOverlayHighlightedBorder, synchroListEntryOverlayBorder())            \
    X_CACHED(defaultTextAndStrokeColor, grey(0.0, 1.0))                                            \
    X_CACHED(adHocNetworkListing, grey(0.5, 1.0))                                                  \
    X_CACHED(titleLabel, rgba(0.455, 0.514, 0.565, 1.0))                                           \
    X_CACHED(level1ActiveSeparator, grey(0.6, 1.0))                                                \
    X_CACHED(level1InactiveSeparator, grey(0.72, 1.0))                                             \
    X_CACHED(level2ActiveSeparator, calibratedWhite_0_7_alpha_1_0())                               \
    X_CACHED(level2InactiveSeparator, grey(0.84, 1.0))                                             \
    X_CACHED(level3ActiveSeparator, grey(0.2, 0.2))                                                \
    X_CACHED(level3InactiveSeparator, grey(0.2, 0.2))                                              \
    X_NAMED(actionBarBorderTopActive, calibratedWhite_0_8_alpha_1_0())                             \
    X_NAMED(actionBarBorderTopInactive, calibratedWhite_0_95_alpha_1_0())                          \
    X_NAMED(actionBarBorderBottomActive, calibratedWhite_0_416_alpha_1_0())                        \
    X_NAMED(actionBarBorderBottomInactive, calibratedWhite_0_645_alpha_1_0())                      \
    X_NAMED(aboutWindowCreditsApplicationNameText, grey(0.2, 1.0))                                 \
    X_NAMED(aboutWindowCreditsVersionText, grey(0.6, 1.0))                                         \
    X_NAMED(aboutWindowCreditsCopyrightText, grey(0.6, 1.0))                                       \
    X_CACHED(analysisTableBackground, grey(0.975, 1.0))                                            \
    X_CACHED(analysisTableGrid, grey(0.793, 1.0))                                                  \
    X_CACHED(analysisTableCellBackground, white())                                                 \
    X_SYSTEM(analysisTableCellText, controlText())                                                 \
    X_CACHED(analysisTableCellSecondaryText, secondaryLabel())                                     \
    X_CACHED(analysisTableEmptyCellBackground, grey(0.975, 1.0))                                   \
    X_SYSTEM(analysisTableEmptyCellText, disabledControlText())                                    \
    X_CACHED(analysisTableHeaderBackground, grey(0.926, 1.0))                                      \
    X_SYSTEM(analysisTableHeaderText, controlText())                                               \
    X_SYSTEM(analysisTableHeaderSuffix, grey(0.533, 1.0))                                          \
    X_CACHED(analysisTableTotalsBackground, grey(0.888, 1.0))                                      \
    X_NAMED(barBorderBottomActive, calibratedWhite_0_645_alpha_1_0())                              \
    X_NAMED(barBorderBottomInactive, grey(0.774, 1.0))                                             \
    X_NAMED(projectLibraryButtonRollover, white())                                                 \
    X_NAMED(projectLibraryButtonSeparator, calibratedWhite_0_756_alpha_1_0())                      \
    X_NAMED(projectLibraryContent, white())                                                        \
    X_NAMED(projectLibraryGradientStart, white())                                                  \
    X_NAMED(projectLibraryGradientEnd, calibratedWhite_0_9_alpha_1_0())                            \
    X_NAMED(projectLibrarySelectionBorderTop, rgba(0.802, 0.796, 0.844, 1.0))                      \
    X_NAMED(projectLibrarySelectionBorderBottom, rgba(0.742, 0.745, 0.797, 1.0))                   \
    X_NAMED(projectLibrarySelectionGradientStart, rgba(0.961, 0.975, 1.0, 1.0))                    \
    X_NAMED(projectLibrarySelectionGradientEnd, rgba(0.898, 0.916, 0.936, 1.0))                    \
    X_NAMED(tabbedItemBackground, white())                                                         \
    X_NAMED(tabbedItemSeparatorGradientStart, calibratedWhite_0_8_alpha_1_0())                     \
    X_NAMED(tabbedItemSeparatorGradientEnd, grey(0.8, 0.0))
