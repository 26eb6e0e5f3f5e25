; SPDX-License-Identifier: MIT
; The Windows setup of the panel, built by scripts/windows-package with Debian's makensis:
;   makensis -DVERSION=1.0 -DDIST=<folder of the unpacked zip> -DICON=<tiny13-panel.ico>
;            -DFILELIST=<Delete and RMDir lines for the zip's files> -DOUTFILE=<setup.exe>
;            [-DSIGN=<command that signs the file named by its last argument>]
;            [-DURL=<the project's web address>] tiny13-panel.nsi
; Per-machine (Program Files, for administrators) or per-user (the user's programs folder, no
; administrator rights): /AllUsers or /CurrentUser on the command line, else asked, else
; chosen by the rights the user has. /S installs silently, /D=<folder> sets the folder (also
; quoted, "/D=<folder>", as tools that quote every argument write it); /AllowDowngrade lets an
; older version replace a newer one; /PORTMAP=3=COM5;4=COM6 writes the port map (the machine's
; per machine, the user's per user) with tarvos-ports. Exit codes: 0 done, 1 cancelled, 2 the
; panel runs, 3 the older version could not be removed, 4 a per-user setup found a per-machine
; install, 5 a newer version is installed, 6 the /D= folder is no full path, 7 the MSI is
; installed, 8 the ports of /PORTMAP= are not valid (nothing installed) or could not be written.

Unicode true
; A 64-bit stub: a 32-bit one cannot run on a 64-bit-only system (wine64 among them).
Target amd64-unicode
; lzma takes 20 s on one core; a test's throwaway setup may pass -DCOMPRESSOR=zlib
; (TINY13_COMPRESSOR of scripts/windows-package).
!define /ifndef COMPRESSOR "/SOLID lzma"
SetCompressor ${COMPRESSOR}
ManifestDPIAware true

!define PRODUCT "Tiny13 Panel"
!define PUBLISHER "The Tiny13 panel authors"
!define EXE "tiny13-panel.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tiny13Panel"
; Where the MSI (tiny13-panel.wxs) notes its folder.
!define MSI_KEY "Software\Tiny13 Panel"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "InternalName" "tiny13-panel-setup"
VIAddVersionKey /LANG=0 "OriginalFilename" "tiny13-panel-setup-${VERSION}-x86_64.exe"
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
!include WordFunc.nsh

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
LangString MachineInstalled ${LANG_ENGLISH} "Tiny13 Panel is already installed for all users of this computer, in $R0. Install it for you alone as well (a second entry in the Start menu and in Apps & features)?"
LangString MachineInstalled ${LANG_GERMAN} "Tiny13 Panel ist auf diesem Computer bereits für alle Benutzer installiert, in $R0. Trotzdem zusätzlich nur für Sie installieren (ein zweiter Eintrag im Startmenü und unter Apps & Features)?"
LangString Newer ${LANG_ENGLISH} "A newer version of Tiny13 Panel ($R0) is installed. Replace it with the older version ${VERSION}?"
LangString Newer ${LANG_GERMAN} "Eine neuere Version von Tiny13 Panel ($R0) ist installiert. Durch die ältere Version ${VERSION} ersetzen?"
LangString MsiInstalled ${LANG_ENGLISH} "Tiny13 Panel is already installed for all users by its MSI package, in $R0. Remove that first."
LangString MsiInstalled ${LANG_GERMAN} "Tiny13 Panel ist bereits über sein MSI-Paket für alle Benutzer installiert, in $R0. Bitte entfernen Sie es zuerst."
LangString BadFolder ${LANG_ENGLISH} "The folder $\"$R0$\" given with /D= is no full path (such as C:\Tiny13 Panel)."
LangString BadFolder ${LANG_GERMAN} "Der mit /D= angegebene Ordner $\"$R0$\" ist kein vollständiger Pfad (etwa C:\Tiny13 Panel)."
LangString BadPortMap ${LANG_ENGLISH} "The ports of /PORTMAP= cannot be mapped: $R1"
LangString BadPortMap ${LANG_GERMAN} "Die Schnittstellen von /PORTMAP= lassen sich nicht eintragen: $R1"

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

; The folder of /D=, in $R0 (empty when there is none), from the command line as it came:
; NSIS reads "/D=C:\Program Files\X" (quoted whole, as tools that quote every argument write
; it) or /D="C:\X" with the quotes in the folder, which it then throws away, and cuts the
; option off $CMDLINE; so the process's own command line is read instead.
Function FolderOption
  StrCpy $R0 ""
  System::Call 'kernel32::GetCommandLineW() w .R9'
  StrLen $R2 $R9
  StrCpy $R1 0
  ${DoWhile} $R1 < $R2
    StrCpy $R3 $R9 5 $R1
    StrCpy $R4 $R9 4 $R1
    ${If} $R3 == ' "/D='
      IntOp $R1 $R1 + 5
      StrCpy $R5 '"'
    ${ElseIf} $R4 == ' /D='
      IntOp $R1 $R1 + 4
      StrCpy $R3 $R9 1 $R1
      ; NSIS's own rule: the rest of the line, unless the folder is quoted.
      StrCpy $R5 ""
      ${If} $R3 == '"'
        IntOp $R1 $R1 + 1
        StrCpy $R5 '"'
      ${EndIf}
    ${Else}
      IntOp $R1 $R1 + 1
      ${Continue}
    ${EndIf}
    StrCpy $R4 $R1
    ${Do}
      StrCpy $R3 $R9 1 $R4
      ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $R3 == $R5 ${|} ${ExitDo} ${|}
      IntOp $R4 $R4 + 1
    ${Loop}
    IntOp $R4 $R4 - $R1
    StrCpy $R0 $R9 $R4 $R1
    Return
  ${Loop}
FunctionEnd

; /PORTMAP=, the ports of the port map to write, in $PortMap (empty when there is none); also
; quoted whole, "/PORTMAP=3=COM5;4=COM6", as tools that quote every argument write it.
Var PortMap
Function PortMapOption
  ${GetParameters} $R0
  StrCpy $PortMap ""
  ClearErrors
  ${GetOptions} $R0 "/PORTMAP=" $PortMap
  ${If} ${Errors}
    ${WordFind} $R0 '"/PORTMAP=' "E+1}" $R1
    ${IfNot} ${Errors}
      ${WordFind} $R1 '"' "+1{" $PortMap
    ${EndIf}
  ${EndIf}
FunctionEnd

; Runs tarvos-ports (at PROGRAM) on the map of the install mode with ARGUMENTS; its exit code
; in $R0, what it said in $R1.
!macro PortsCommand PROGRAM ARGUMENTS
  ${If} $MultiUser.InstallMode == "AllUsers"
    nsExec::ExecToStack '"${PROGRAM}" --system ${ARGUMENTS} "$PortMap"'
  ${Else}
    nsExec::ExecToStack '"${PROGRAM}" ${ARGUMENTS} "$PortMap"'
  ${EndIf}
  Pop $R0
  Pop $R1
!macroend

Function .onInit
  ; The folder of /D=, read before the install mode puts its default into $INSTDIR.
  Call FolderOption
  !insertmacro MULTIUSER_INIT
  ${If} $R0 != ""
    ; A full path: a drive and a backslash, or a share.
    StrCpy $R1 $R0 2 1
    StrCpy $R2 $R0 2
    ${If} $R1 != ":\"
    ${AndIf} $R2 != "\\"
      MessageBox MB_OK|MB_ICONSTOP "$(BadFolder)" /SD IDOK
      SetErrorLevel 6
      Quit
    ${EndIf}
    StrCpy $INSTDIR $R0
  ${EndIf}
  ; Before any page: nothing is touched while the panel runs.
  !insertmacro RefuseWhileRunning RunningSetup
  ; The ports are checked by the program that writes them, before anything is installed.
  Call PortMapOption
  ${If} $PortMap != ""
    InitPluginsDir
    SetOutPath $PLUGINSDIR
    File "${DIST}\tarvos-ports.exe"
    !insertmacro PortsCommand "$PLUGINSDIR\tarvos-ports.exe" "--dry-run set"
    ${If} $R0 != 0
      MessageBox MB_OK|MB_ICONSTOP "$(BadPortMap)" /SD IDOK
      SetErrorLevel 8
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  !insertmacro RefuseWhileRunning Running
FunctionEnd

Function StartPanel
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${EXE}"'
FunctionEnd

; Removes folder DIR if empty, then each parent up to TOP, the topmost folder the install made
; (empty when it made none but DIR), each only if empty.
!macro RemoveFolders DIR TOP
  StrCpy $R6 "${DIR}"
  ${Do}
    RMDir $R6
    ${IfThen} "${TOP}" == "" ${|} ${ExitDo} ${|}
    ${IfThen} $R6 == "${TOP}" ${|} ${ExitDo} ${|}
    ${GetParent} $R6 $R6
    StrLen $R5 "${TOP}"
    StrCpy $R4 $R6 $R5
    ${IfThen} $R4 != "${TOP}" ${|} ${ExitDo} ${|}
  ${Loop}
!macroend

; An older version, of either install mode, is removed first by its own uninstaller, which
; runs from where it lies (_?=) so that it is waited for.
!macro RemoveOlder ROOT MODE
  ReadRegStr $2 ${ROOT} "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $8 ${ROOT} "${UNINSTALL_KEY}" "CreatedFolder"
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
    !insertmacro RemoveFolders $2 $8
  ${EndIf}
!macroend

; A newer version under ROOT is replaced only when asked for (/AllowDowngrade, or Yes).
!macro RefuseDowngrade ROOT
  ReadRegStr $R0 ${ROOT} "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $R0 != ""
    ${VersionCompare} $R0 "${VERSION}" $R1
    ${GetParameters} $R2
    ClearErrors
    ${GetOptions} $R2 "/AllowDowngrade" $R3
    ${If} $R1 == 1
    ${AndIf} ${Errors}
      MessageBox MB_YESNO|MB_ICONEXCLAMATION "$(Newer)" /SD IDNO IDYES +3
      SetErrorLevel 5
      Quit
    ${EndIf}
  ${EndIf}
!macroend

; A per-user install beside a per-machine one (the setup's or the MSI's): two entries of the
; same name, so only when asked for (never at /S). A per-machine one beside the MSI's, in the
; same folder: refused.
Function RefuseBesideMachine
  ReadRegStr $R0 HKLM "${MSI_KEY}" "InstallDir"
  ${If} $R0 != ""
  ${AndIf} $MultiUser.InstallMode == "AllUsers"
    MessageBox MB_OK|MB_ICONSTOP "$(MsiInstalled)" /SD IDOK
    SetErrorLevel 7
    Quit
  ${EndIf}
  ${IfThen} $R0 == "" ${|} ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation" ${|}
  ${If} $R0 != ""
  ${AndIf} $MultiUser.InstallMode == "CurrentUser"
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "$(MachineInstalled)" /SD IDNO IDYES +3
    SetErrorLevel 4
    Quit
  ${EndIf}
FunctionEnd

Section "Install"
  Call RefuseBesideMachine
  !insertmacro RefuseDowngrade HKCU
  ${If} $MultiUser.InstallMode == "AllUsers"
    !insertmacro RefuseDowngrade HKLM
  ${EndIf}
  !insertmacro RemoveOlder HKCU /CurrentUser
  ${If} $MultiUser.InstallMode == "AllUsers"
    !insertmacro RemoveOlder HKLM /AllUsers
  ${EndIf}
  ; The topmost folder this install makes (for a custom /D=, perhaps a parent of it too): the
  ; uninstaller removes the empty ones up to it.
  StrCpy $8 ""
  StrCpy $R6 $INSTDIR
  ${DoUntil} ${FileExists} "$R6\*.*"
    StrCpy $8 $R6
    ${GetParent} $R6 $R6
    ${IfThen} $R6 == "" ${|} ${ExitDo} ${|}
  ${Loop}
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro StartMenuEntries MakeEntry
  ${If} $PortMap != ""
    !insertmacro PortsCommand "$INSTDIR\tarvos-ports.exe" "set"
    ${If} $R0 != 0
      MessageBox MB_OK|MB_ICONSTOP "$(BadPortMap)" /SD IDOK
      SetErrorLevel 8
    ${EndIf}
  ${EndIf}

  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $4 "/AllUsers"
  ${Else}
    StrCpy $4 "/CurrentUser"
  ${EndIf}
  ; The same folders as rmdir commands, for the quiet uninstall below.
  StrCpy $9 'rmdir "$INSTDIR" 2>nul'
  StrCpy $R6 $INSTDIR
  ${If} $8 != ""
    ${DoWhile} $R6 != $8
      ${GetParent} $R6 $R6
      StrCpy $9 '$9 & rmdir "$R6" 2>nul'
      ${IfThen} $R6 == "" ${|} ${ExitDo} ${|}
    ${Loop}
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $5 $6 $7
  ${GetTime} "" "L" $R0 $R1 $R2 $R3 $R4 $R5 $R6
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallDate" "$R2$R1$R0"
  ; Without the project's web address, the readme beside the program, which says what to send.
!ifdef URL
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${URL}"
!else
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "$INSTDIR\README.txt"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\README.txt"
!endif
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "CreatedFolder" "$8"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" $4'
  ; Started plainly, the NSIS uninstaller copies itself to %TEMP%, starts the copy and returns
  ; 0 at once, before the copy has decided anything. Deployment tools wait for the command and
  ; read its exit code: so the uninstaller runs in place (_?=) with cmd waiting for it, which
  ; then removes the uninstaller and the empty folders, or passes on the refusal's code.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$SYSDIR\cmd.exe" /d /s /c ""$INSTDIR\${UNINSTALLER}" $4 /S _?=$INSTDIR& if errorlevel 2 (exit 2) else if errorlevel 1 (exit 1) else (del /f /q "$INSTDIR\${UNINSTALLER}" 2>nul & $9 & exit 0)"'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $5
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro StartMenuEntries RemoveEntry
  ; The files the installer put there, by the list of the zip, and nothing else.
  !include "${FILELIST}"
  ReadRegStr $8 SHCTX "${UNINSTALL_KEY}" "CreatedFolder"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; Running in place (_?=), the uninstaller cannot delete itself: its caller does, and the
  ; folders after it.
  Delete "$INSTDIR\${UNINSTALLER}"
  !insertmacro RemoveFolders $INSTDIR $8
  ; Started plainly, this is NSIS's copy in %TEMP%\~nsu*.tmp, which NSIS leaves there until a
  ; restart: a hidden cmd removes it once it has ended.
  ${GetFileName} $EXEDIR $R0
  StrCpy $R0 $R0 4
  ${If} $R0 == "~nsu"
    ; Not from inside that folder: a process's current folder cannot be removed.
    SetOutPath $TEMP
    ExecShell "" "$SYSDIR\cmd.exe" '/d /c for /l %i in (1,1,30) do @(ping -n 2 127.0.0.1 >nul & del /f /q "$EXEPATH" 2>nul & rmdir "$EXEDIR" 2>nul & if not exist "$EXEDIR" exit)' SW_HIDE
  ${EndIf}
SectionEnd
