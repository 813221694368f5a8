; The Lunnet installer for Windows, built by scripts/package-windows.sh, which defines
;   VERSION           the project's version, VERSION4 the same as four numbers
;   OUTFILE           the installer to write
;   ICON              the game's icon (packaging/windows/lunnet.ico)
;   INSTALL_FILES     File lines for every file of the packed Lunnet folder
;   UNINSTALL_FILES   Delete and RMDir lines for the same files and folders
; It installs for the current user only, without administrator rights, into
; %LOCALAPPDATA%\Programs\Lunnet, with a Start-menu entry and an entry in the list of
; installed programs. /S installs (and uninstalls) silently. Uninstalling removes exactly the
; installed files, the shortcut and the list entry; the player's settings (%APPDATA%\Lunnet),
; recordings and postcards stay.
Unicode true
; A 64-bit installer for the 64-bit game: it runs where the game runs (and under a Wine without
; 32-bit support), and $LOCALAPPDATA and the registry are the 64-bit views.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lunnet"
!define PUBLISHER "The Lunnet developers"

Name "Lunnet"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Lunnet"
; A second install goes where the first went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Lunnet ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Lunnet.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Play Lunnet now"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Lunnet"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Lunnet ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Lunnet" SectionLunnet
    ; An earlier version's files go first, by its own uninstaller, which removes only what it
    ; installed (run in place, _?= makes it wait).
    IfFileExists "$INSTDIR\uninstall.exe" 0 +2
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'

    !include "${INSTALL_FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The shortcut starts the game in its folder, with the icon compiled into it.
    CreateShortcut "$SMPROGRAMS\Lunnet.lnk" "$INSTDIR\Lunnet.exe" "" "$INSTDIR\Lunnet.exe" 0 \
        SW_SHOWNORMAL "" "Glide through a field of ringing flowers"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Lunnet"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Lunnet.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as the list of installed programs reads it.
    SectionGetSize ${SectionLunnet} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    !include "${UNINSTALL_FILES}"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: files the player put there stay, and so does the folder then.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Lunnet.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
