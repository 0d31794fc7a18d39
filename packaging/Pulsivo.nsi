; Per-user installer for Pulsivo, built by tools/package.sh with makensis.
; No administrator rights: installs under the user's local programs folder, a Start-menu shortcut in
; the user's Start menu, and an uninstaller registered under HKCU.
;
; makensis -DVERSION=<x.y.z> -DSTAGE=<folder with the portable files> -DICON=<file.ico> -DOUTFILE=<setup.exe> Pulsivo.nsi

; The executable is x64, so is the installer (it also runs where no 32-bit subsystem exists).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not defined (makensis -DVERSION=x.y.z)"
!endif
!ifndef STAGE
  !error "STAGE is not defined (makensis -DSTAGE=folder)"
!endif
!ifndef ICON
  !error "ICON is not defined (makensis -DICON=file.ico)"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined (makensis -DOUTFILE=file)"
!endif

!define APPNAME "Pulsivo"
!define PUBLISHER "the Pulsivo authors"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pulsivo"
!define RUNKEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define MAINCLASS "TfrmMainPLV"
!define MUTEXNAME "Pulsivo"
!define SYNCHRONIZE 0x00100000

Name "${APPNAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APPNAME}"
InstallDirRegKey HKCU "${UNINSTKEY}" "InstallLocation"
BrandingText "${APPNAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APPNAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APPNAME} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) ${PUBLISHER}"

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Pulsivo.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Pulsivo holds the named mutex "Pulsivo" while it runs and has one window of class TfrmMainPLV.
; Closing that window only hides it; the program ends only through its own Exit command, so the
; user is asked to use it. $0 = 1 when Pulsivo runs.
!macro IsPulsivoRunning UN
Function ${UN}IsPulsivoRunning
  StrCpy $0 0
  FindWindow $1 "${MAINCLASS}"
  ${If} $1 <> 0
    StrCpy $0 1
    Return
  ${EndIf}
  System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${MUTEXNAME}") p .r1'
  ${If} $1 P<> 0
    System::Call 'kernel32::CloseHandle(p r1)'
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; Asks until Pulsivo has ended or the user cancels; a silent run cancels at once.
Function ${UN}WaitForPulsivoExit
  ${Do}
    Call ${UN}IsPulsivoRunning
    ${If} $0 = 0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Pulsivo is running.$\r$\n$\r$\nRight-click its icon in the notification area and choose Exit (closing its window only hides it), then click Retry." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro IsPulsivoRunning ""
!insertmacro IsPulsivoRunning "un."

Function .onInit
  Call WaitForPulsivoExit
FunctionEnd

Function un.onInit
  Call un.WaitForPulsivoExit
FunctionEnd

Section "Pulsivo" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\Pulsivo.exe"
  File "${STAGE}\PvoLangs.ini"
  File "${STAGE}\README.md"
  File "${STAGE}\LICENSE"
  ; Icon sets are replaced whole, so a set removed from a newer version does not linger.
  RMDir /r "$INSTDIR\IconSets"
  SetOutPath "$INSTDIR\IconSets"
  File /r "${STAGE}\IconSets\*.*"
  ; The pictures the read-me shows.
  RMDir /r "$INSTDIR\docs"
  SetOutPath "$INSTDIR\docs\img"
  File /r "${STAGE}\docs\img\*.*"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\Pulsivo.exe" "" "$INSTDIR\Pulsivo.exe" 0

  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\Pulsivo.exe,0"
  WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
  SectionGetSize ${SecMain} $0
  WriteRegDWORD HKCU "${UNINSTKEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there and the log-on start value. The settings in
; %LOCALAPPDATA%\Pulsivo are the user's and stay; the folder itself goes only when empty.
Section "Uninstall"
  Delete "$INSTDIR\Pulsivo.exe"
  Delete "$INSTDIR\PvoLangs.ini"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  RMDir /r "$INSTDIR\IconSets"
  RMDir /r "$INSTDIR\docs"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${APPNAME}.lnk"
  DeleteRegValue HKCU "${RUNKEY}" "Pulsivo"
  DeleteRegKey HKCU "${UNINSTKEY}"
SectionEnd
