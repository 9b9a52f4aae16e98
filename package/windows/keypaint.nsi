; keypaint's installer for Windows, written by makensis (Debian's nsis) in scripts/build-windows.sh:
;   makensis -DVERSION=1.4 -DSTAGE=folder -DOUTFILE=setup.exe -DICON=keypaint.ico keypaint.nsi
; STAGE holds what the zip holds: the two programs, the driver, the fonts, the documents and the
; licences/ folder. It installs for the user who runs it, with no administrator rights, into
; %LOCALAPPDATA%\Programs\keypaint, puts keypaint in the Start menu and registers its
; uninstaller with Windows' installed apps. The uninstaller removes the files it installed and
; nothing else: the user's pictures, sessions and history (%LOCALAPPDATA%\keypaint\ and the
; Pictures folder) stay.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\keypaint"

Name "keypaint"
Caption "keypaint ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\keypaint"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "keypaint"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "keypaint ${VERSION} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "keypaint developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "See LICENSE and NOTICE"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The files the installer puts in place, all of them named, so that the uninstaller takes away
; these and only these.
!macro ProgramFiles DO
  ${DO} "keypaint.exe"
  ${DO} "keypaint-replay.exe"
  ${DO} "vga.drv"
  ${DO} "triplex.jhf"
  ${DO} "small.jhf"
  ${DO} "sans.jhf"
  ${DO} "gothic.jhf"
  ${DO} "README.md"
  ${DO} "LICENSE.txt"
  ${DO} "NOTICE.txt"
!macroend
!macro Install NAME
  File "${STAGE}\${NAME}"
!macroend
!macro Remove NAME
  Delete "$INSTDIR\${NAME}"
!macroend

Section "keypaint"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro ProgramFiles "!insertmacro Install"
  SetOutPath "$INSTDIR\licences"
  File "${STAGE}\licences\*.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; keypaint reads its driver and fonts from the folder it starts in.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\keypaint.lnk" "$INSTDIR\keypaint.exe" "" "$INSTDIR\keypaint.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "keypaint"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "keypaint developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\keypaint.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\keypaint.lnk"
  !insertmacro ProgramFiles "!insertmacro Remove"
  Delete "$INSTDIR\licences\*.txt"
  RMDir "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a folder the user chose may hold files of theirs.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
