; Brimvale's Windows installer, built on Linux with makensis:
;   makensis -INPUTCHARSET UTF8 -DARCH=x86 -DSTAGE=<folder> -DICON=<.ico> -DVERSION=1.01
;            -DVIVERSION=1.0.1.0 -DOUTFILE=<setup.exe> brimvale.nsi
; STAGE holds brimvale.exe and the read-me as package.py lays them out.
; ARCH x86 (the shipped installer, with the 32-bit program) or amd64 (the same
; installer around the 64-bit program, which the tests run under wine64).

Unicode true
!ifndef ARCH
  !define ARCH x86
!endif
!if "${ARCH}" == "amd64"
  Target amd64-unicode
!else
  Target x86-unicode
!endif

!include MUI2.nsh
!include LogicLib.nsh

!define README "はじめにお読みください.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimvale"
!define VERB "BrimvaleEncode"

Name "Brimvale"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "Brimvale ${VERSION}"
!if "${ARCH}" == "amd64"
  InstallDir "$PROGRAMFILES64\Brimvale"
!else
  InstallDir "$PROGRAMFILES\Brimvale"
!endif
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\${README}"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "${README} を表示する(&S)"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VIVERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "Brimvale"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "Brimvale セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "Brimvale Project"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Copyright (C) 2026 Brimvale Project"

; For every user: the Start-menu entry under ProgramData, the uninstall entry
; under HKLM, in the registry view that matches the program.
!macro Context
  SetShellVarContext all
  !if "${ARCH}" == "amd64"
    SetRegView 64
  !endif
!macroend

Function .onInit
  !insertmacro Context
FunctionEnd

Function un.onInit
  !insertmacro Context
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${STAGE}/brimvale.exe"
  File "${STAGE}/${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Brimvale.lnk" "$INSTDIR\brimvale.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brimvale"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brimvale Project"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://brimvale.example.org/"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brimvale.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The program's verb "Brimvaleに送る" for one extension, in both places the
; options dialog writes it: under the extension's file type in HKCR (which
; reads through to HKCU\Software\Classes and HKLM\Software\Classes, so both
; are cleared), and, where HKCR refused it, under the user's
; SystemFileAssociations. Other verbs of the type and its shell key stay.
!macro RemoveVerb EXT
  ReadRegStr $0 HKCR "${EXT}" ""
  ${If} $0 != ""
    DeleteRegKey HKCR "$0\shell\${VERB}"
    DeleteRegKey HKCU "Software\Classes\$0\shell\${VERB}"
    DeleteRegKey HKLM "Software\Classes\$0\shell\${VERB}"
  ${EndIf}
  DeleteRegKey HKCU "Software\Classes\SystemFileAssociations\${EXT}\shell\${VERB}"
!macroend

Section "Uninstall"
  !insertmacro RemoveVerb ".wav"
  !insertmacro RemoveVerb ".mp3"

  Delete "$SMPROGRAMS\Brimvale.lnk"
  Delete "$INSTDIR\brimvale.exe"
  Delete "$INSTDIR\${README}"
  ; The settings the program kept beside itself, and what an interrupted save left.
  Delete "$INSTDIR\brimvale.ini"
  Delete "$INSTDIR\brimvale.ini.tmp*"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
