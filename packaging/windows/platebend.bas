Attribute VB_Name = "platebend"
' SPDX-License-Identifier: MIT
' platebend: bending of thin circular and annular plates, from an office macro.
' Put platebend.dll of the matching bitness in C:\platebend\win32 (32-bit Office)
' or C:\platebend\win64 (64-bit Office), or change the paths in the Declare lines.
Option Explicit

#If VBA7 Then
  #If Win64 Then
    Private Declare PtrSafe Function platebend_run_files Lib "C:\platebend\win64\platebend.dll" _
        (ByVal input_path As String, ByVal output_path As String) As Long
    Private Declare PtrSafe Sub main1 Lib "C:\platebend\win64\platebend.dll" ()
  #Else
    Private Declare PtrSafe Function platebend_run_files Lib "C:\platebend\win32\platebend.dll" _
        (ByVal input_path As String, ByVal output_path As String) As Long
    Private Declare PtrSafe Sub main1 Lib "C:\platebend\win32\platebend.dll" ()
  #End If
  Private Declare PtrSafe Function SetCurrentDirectoryA Lib "kernel32" (ByVal path As String) As Long
#Else
  Private Declare Function platebend_run_files Lib "C:\platebend\win32\platebend.dll" _
      (ByVal input_path As String, ByVal output_path As String) As Long
  Private Declare Sub main1 Lib "C:\platebend\win32\platebend.dll" ()
  Private Declare Function SetCurrentDirectoryA Lib "kernel32" (ByVal path As String) As Long
#End If

' Solves the plate in <folder>\IN_FM.txt, writes <folder>\OUT_M.xls with full
' paths, and reads the table into a new sheet. 0 when the table was written.
Public Function RunPlate(ByVal folder As String) As Long
    Dim status As Long
    status = platebend_run_files(folder & "\IN_FM.txt", folder & "\OUT_M.xls")
    If status <> 0 Then
        MsgBox "platebend: no table (status " & status & ")", vbExclamation
    Else
        ReadTable folder & "\OUT_M.xls"
    End If
    RunPlate = status
End Function

' The older way: main1 in the current directory, set with SetCurrentDirectoryA
' (ChDir would not change the drive or go to a UNC path).
Public Sub RunPlateInFolder(ByVal folder As String)
    If SetCurrentDirectoryA(folder) = 0 Then
        MsgBox "platebend: cannot enter " & folder, vbExclamation
        Exit Sub
    End If
    main1
End Sub

' Reads the tab-separated table (CP932 header, CR LF lines) into a new sheet.
Private Sub ReadTable(ByVal path As String)
    Dim sheet As Object, line As String, fields() As String
    Dim f As Integer, row As Long, col As Long
    Set sheet = ActiveWorkbook.Worksheets.Add
    f = FreeFile
    Open path For Input As #f
    row = 1
    Do While Not EOF(f)
        Line Input #f, line
        fields = Split(line, vbTab)
        For col = 0 To UBound(fields)
            If row = 1 Then
                sheet.Cells(row, col + 1).Value = fields(col)
            Else
                sheet.Cells(row, col + 1).Value = Val(fields(col))
            End If
        Next col
        row = row + 1
    Loop
    Close #f
End Sub
