# The file managers' menus the package installs, made from one list: Dolphin's service menus
# (share/kio/servicemenus: in the system's folder they need no executable bit, which KDE
# Frameworks 5.85 and later ask only of a user's own menus) and Nemo's
# actions (share/nemo/actions). 用 Zorvelta 缩放… on folders, 用 Zorvelta 加水印… on pictures,
# and one quick entry a preset of the resizer (quick-presets.txt) on both, which resizes with no
# window into a new folder beside the pictures. `zorvelta integrate` puts the same entries into
# the user's Nautilus and Thunar from the same list (cli/file_manager_entries.cpp).

# Every picture type the program reads.
set(picture_types image/jpeg image/png image/gif image/bmp image/webp image/tiff image/heic
    image/heif image/avif)
list(JOIN picture_types ";" picture_mime)
set(picture_mime "${picture_mime};")

file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/quick-presets.txt quick_presets ENCODING UTF-8)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/quick-presets.txt)
foreach(preset IN LISTS quick_presets)
    # A preset goes into Exec inside double quotes, where these would need escapes.
    if(preset MATCHES "[\"`$\\\\%]")
        message(FATAL_ERROR "quick-presets.txt: \"${preset}\" holds a character Exec lines quote")
    endif()
endforeach()

set(menus ${CMAKE_CURRENT_BINARY_DIR}/file-managers)
file(MAKE_DIRECTORY ${menus}/dolphin ${menus}/nemo)

# Dolphin: one file a kind of selection, as a service menu's types hold for all its actions.
file(WRITE ${menus}/dolphin/net.zorvelta.Zorvelta.resize.desktop
"[Desktop Entry]
Type=Service
MimeType=inode/directory;
Actions=resize;
X-KDE-Priority=TopLevel
Icon=net.zorvelta.Zorvelta

[Desktop Action resize]
Name=用 Zorvelta 缩放…
Icon=net.zorvelta.Zorvelta
Exec=zorvelta --resizer -- %F
")
file(WRITE ${menus}/dolphin/net.zorvelta.Zorvelta.watermark.desktop
"[Desktop Entry]
Type=Service
MimeType=${picture_mime}
Actions=watermark;
X-KDE-Priority=TopLevel
Icon=net.zorvelta.Zorvelta

[Desktop Action watermark]
Name=用 Zorvelta 加水印…
Icon=net.zorvelta.Zorvelta
Exec=zorvelta --composer -- %F
")
set(quick_actions "")
set(quick_sections "")
set(index 0)
foreach(preset IN LISTS quick_presets)
    math(EXPR index "${index} + 1")
    string(APPEND quick_actions "quick${index};")
    string(APPEND quick_sections "
[Desktop Action quick${index}]
Name=快速缩放：${preset}
Icon=net.zorvelta.Zorvelta
Exec=zorvelta quick-resize \"${preset}\" -- %F
")
    # Nemo splits its Exec as a shell would and puts each path, in double quotes, for %F.
    file(WRITE ${menus}/nemo/zorvelta-quick-${index}.nemo_action
"[Nemo Action]
Name=Zorvelta 快速缩放：${preset}
Comment=缩放成“${preset}”，存到图片旁新建的“${preset}”文件夹
Exec=zorvelta quick-resize \"${preset}\" -- %F
Icon-Name=net.zorvelta.Zorvelta
Selection=notnone
Mimetypes=${picture_mime}inode/directory;
Quote=double
")
endforeach()
file(WRITE ${menus}/dolphin/net.zorvelta.Zorvelta.quick-resize.desktop
"[Desktop Entry]
Type=Service
MimeType=${picture_mime}inode/directory;
Actions=${quick_actions}
X-KDE-Submenu=Zorvelta 快速缩放
Icon=net.zorvelta.Zorvelta
${quick_sections}")

file(WRITE ${menus}/nemo/zorvelta-resize.nemo_action
"[Nemo Action]
Name=用 Zorvelta 缩放…
Comment=在图片处理窗口中以这个文件夹为源文件目录
Exec=zorvelta --resizer -- %F
Icon-Name=net.zorvelta.Zorvelta
Selection=s
Extensions=dir;
Quote=double
")
file(WRITE ${menus}/nemo/zorvelta-watermark.nemo_action
"[Nemo Action]
Name=用 Zorvelta 加水印…
Comment=在加水印窗口中打开这些图片
Exec=zorvelta --composer -- %F
Icon-Name=net.zorvelta.Zorvelta
Selection=notnone
Mimetypes=${picture_mime}
Quote=double
")

install(DIRECTORY ${menus}/dolphin/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(DIRECTORY ${menus}/nemo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
