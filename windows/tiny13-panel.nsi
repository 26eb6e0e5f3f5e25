; SPDX-License-Identifier: MIT
; The Windows installer of the panel, built by scripts/windows with Debian's makensis:
;   makensis -DVERSION=1.0 -DDIST=<folder of the unpacked zip> -DICON=<tiny13-panel.ico>
;            -DFILELIST=<Delete and RMDir lines for the zip's files> -DOUTFILE=<setup.exe>
;            [-DSIGN=<command that signs the file named by its last argument>] tiny13-panel.nsi
; Per-machine (Program Files, for administrators) or per-user (the user's programs folder, no
; administrator rights): /AllUsers or /CurrentUser on the command line, else asked, else
; chosen by the rights the user has. /S installs silently, /D=<folder> sets the folder.

Unicode true
; A 64-bit stub: a 32-bit one cannot run on a 64-bit-only system (wine64 among them).
Target amd64-unicode
; lzma takes 20 s on one core; a test's throwaway installer may pass -DCOMPRESSOR=zlib.
!define /ifndef COMPRESSOR "/SOLID lzma"
SetCompressor ${COMPRESSOR}
ManifestDPIAware true

!define PRODUCT "Tiny13 Panel"
!define PUBLISHER "the Tiny13 panel authors"
!define EXE "tiny13-panel.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tiny13Panel"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

!ifdef SIGN
!finalize '${SIGN} "%1"'
!uninstfinalize '${SIGN} "%1"'
!endif

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${DIST}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Started through Explorer, so as the user and not with the installer's raised rights.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartPanel
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback; a German system gets German.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString Running ${LANG_ENGLISH} "Tiny13 Panel is still running. Close it, then uninstall again."
LangString Running ${LANG_GERMAN} "Tiny13 Panel läuft noch. Bitte schließen Sie das Programm und deinstallieren Sie es dann erneut."
LangString RunningSetup ${LANG_ENGLISH} "Tiny13 Panel is still running. Close it, then start the setup again."
LangString RunningSetup ${LANG_GERMAN} "Tiny13 Panel läuft noch. Bitte schließen Sie das Programm und starten Sie die Installation dann erneut."
LangString OldFailed ${LANG_ENGLISH} "The installed version could not be removed; close Tiny13 Panel and try again."
LangString OldFailed ${LANG_GERMAN} "Die installierte Version ließ sich nicht entfernen. Bitte schließen Sie Tiny13 Panel und versuchen Sie es erneut."

; Every Start-menu entry, in this one place: each line is made at install and removed at
; uninstall (NAME, TARGET, ARGUMENTS).
!macro StartMenuEntries DO
  !insertmacro ${DO} "${PRODUCT}" "$INSTDIR\${EXE}" ""
  !insertmacro ${DO} "${PRODUCT} (Demo)" "$INSTDIR\tiny13-panel-demo.exe" ""
!macroend
!macro MakeEntry NAME TARGET ARGUMENTS
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "${TARGET}" "${ARGUMENTS}" "$INSTDIR\${EXE}" 0
!macroend
!macro RemoveEntry NAME TARGET ARGUMENTS
  Delete "$SMPROGRAMS\${NAME}.lnk"
!macroend

; A running panel holds the mutex Tiny13PanelRunning (made in panel/main.cpp, in this session)
; and its exe, which then cannot be opened for writing on Windows (wine allows it, and knows
; the mutex).
!macro RefuseWhileRunning MESSAGE
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Tiny13PanelRunning") p .r0'
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $0 running
  ${ElseIf} ${FileExists} "$INSTDIR\${EXE}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${EXE}" a
    ${If} ${Errors}
      StrCpy $0 running
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
  ${If} $0 == running
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(${MESSAGE})" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
!macroend

Function .onInit
  ; /D= comes in $INSTDIR before this; the install mode would put its default over it.
  StrCpy $1 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $1 != ""
    StrCpy $INSTDIR $1
  ${EndIf}
  ; Before any page: nothing is touched while the panel runs.
  !insertmacro RefuseWhileRunning RunningSetup
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  !insertmacro RefuseWhileRunning Running
FunctionEnd

Function StartPanel
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${EXE}"'
FunctionEnd

; An older version, of either install mode, is removed first by its own uninstaller, which
; runs from where it lies (_?=) so that it is waited for.
!macro RemoveOlder ROOT MODE
  ReadRegStr $2 ${ROOT} "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $2 != ""
  ${AndIf} ${FileExists} "$2\${UNINSTALLER}"
    ClearErrors
    ExecWait '"$2\${UNINSTALLER}" ${MODE} /S _?=$2' $3
    ${If} ${Errors}
    ${OrIf} $3 != 0
      MessageBox MB_OK|MB_ICONSTOP "$(OldFailed)" /SD IDOK
      SetErrorLevel 3
      Quit
    ${EndIf}
    Delete "$2\${UNINSTALLER}"
    RMDir "$2"
  ${EndIf}
!macroend

Section "Install"
  !insertmacro RemoveOlder HKCU /CurrentUser
  ${If} $MultiUser.InstallMode == "AllUsers"
    !insertmacro RemoveOlder HKLM /AllUsers
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro StartMenuEntries MakeEntry

  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $4 "/AllUsers"
  ${Else}
    StrCpy $4 "/CurrentUser"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $5 $6 $7
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" $4'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" $4 /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $5
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro StartMenuEntries RemoveEntry
  ; The files the installer put there, by the list of the zip, and nothing else.
  !include "${FILELIST}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
