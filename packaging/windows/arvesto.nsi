; Arvesto's Windows installer. scripts/package-windows passes VERSION, FILES (the list of
; files to install and remove, made from the packed program), MAIN_PROGRAM, ICON (the
; programs' icon) and OUTFILE.
; A 64-bit installer for the 64-bit program.
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Arvesto"
!define PUBLISHER "Arvesto"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SETTINGS_KEY "Software\${PRODUCT}"
!define SERVICE "ArvestoSync"

; Per user (no administrator needed) or per machine: an administrator is offered both, and
; /CurrentUser or /AllUsers chooses on the command line (with /S for a silent run).
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include "${FILES}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalare ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_PROGRAM}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; Romanian texts of the install-mode page, which NSIS's Romanian language file lacks.
!define MULTIUSER_TEXT_INSTALLMODE_TITLE "Alegeți utilizatorii"
!define MULTIUSER_TEXT_INSTALLMODE_SUBTITLE "Alegeți pentru cine instalați $(^NameDA)."
!define MULTIUSER_INNERTEXT_INSTALLMODE_TOP "Alegeți dacă instalați $(^NameDA) doar pentru dumneavoastră sau pentru toți utilizatorii acestui calculator. $(^ClickNext)"
!define MULTIUSER_INNERTEXT_INSTALLMODE_ALLUSERS "Pentru toți utilizatorii acestui calculator"
!define MULTIUSER_INNERTEXT_INSTALLMODE_CURRENTUSER "Doar pentru mine"
!insertmacro MUI_LANGUAGE "Romanian"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Sets $0 to 1 when PROGRAM of $INSTDIR runs: Windows keeps a running program's file from
; being opened for writing.
!macro ARVESTO_CHECK_RUNNING PROGRAM
  ${If} ${FileExists} "$INSTDIR\${PROGRAM}"
    ClearErrors
    FileOpen $1 "$INSTDIR\${PROGRAM}" a
    ${If} ${Errors}
      StrCpy $0 1
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
!macroend

; Returns once no program of $INSTDIR runs. An update starts the installer and then ends the
; program, so the first seconds are only waited; then the user is asked to end Arvesto, and
; a silent run waits a minute in all. Aborts when Arvesto keeps running.
!macro ARVESTO_WAIT_FOR_PROGRAMS PREFIX
  Function ${PREFIX}WaitForPrograms
    StrCpy $2 0
    check:
      StrCpy $0 0
      !insertmacro ARVESTO_CHECK_RUNNING "arvesto.exe"
      !insertmacro ARVESTO_CHECK_RUNNING "arvesto-sync.exe"
      ${If} $0 == 0
        Return
      ${EndIf}
      IntOp $2 $2 + 1
      ${If} $2 <= 20
      ${OrIf} ${Silent}
      ${AndIf} $2 <= 120
        Sleep 500
        Goto check
      ${EndIf}
      ${IfNot} ${Silent}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} rulează. Închideți-l (din pictograma de lângă ceas: Ieșire) și apăsați Reîncercare, sau Anulare pentru a renunța." IDRETRY check
      ${EndIf}
      Abort "${PRODUCT} rulează încă."
  FunctionEnd
!macroend
!insertmacro ARVESTO_WAIT_FOR_PROGRAMS ""
!insertmacro ARVESTO_WAIT_FOR_PROGRAMS "un."

Section "Arvesto"
  SetOutPath "$INSTDIR"
  ; A running service of this installation is stopped for the update and started again.
  nsExec::Exec 'net stop ${SERVICE}'
  Pop $3
  Call WaitForPrograms
  !insertmacro ARVESTO_INSTALL_FILES
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${MAIN_PROGRAM}"

  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_PROGRAM}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  ${If} $3 == 0
    nsExec::Exec 'net start ${SERVICE}'
    Pop $3
  ${EndIf}
SectionEnd

; Only what the installer and the program put there: the data folder and the logs stay.
Section "Uninstall"
  ; The service, when one was installed from here, would start a removed program.
  nsExec::Exec '"$INSTDIR\arvesto-sync.exe" service uninstall'
  Pop $0
  Call un.WaitForPrograms
  !insertmacro ARVESTO_REMOVE_FILES
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; The start-with-Windows launcher of the user who uninstalls, which would otherwise start a
  ; removed program at every log-on; it lives in that user's own Startup folder.
  SetShellVarContext current
  Delete "$APPDATA\Microsoft\Windows\Start Menu\Programs\Startup\Arvesto.bat"
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
SectionEnd
