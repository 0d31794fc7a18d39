{ Reads lines "pattern<TAB>numerator<TAB>denominator<TAB>thousands<TAB>decimal" (UTF-8) and writes,
  for each, "below<TAB>value<TAB>above": FormatFloat of the pattern applied to the quotient taken a
  little below, at, and a little above its extended-precision value. Where below and above differ,
  the quotient sits on a rounding boundary. }
program oracle;

{$mode objfpc}{$H+}

uses SysUtils;

function Field(var S: String): String;
var
  P: Integer;
begin
  P := Pos(#9, S);
  if P = 0 then
  begin
    Result := S;
    S := '';
  end
  else
  begin
    Result := Copy(S, 1, P - 1);
    Delete(S, 1, P);
  end;
end;

var
  Line, Pattern: String;
  N, D: QWord;
  X: Extended;
  FS: TFormatSettings;
  Sep: String;
begin
  FS := DefaultFormatSettings;
  while not EOF(Input) do
  begin
    ReadLn(Line);
    if Line = '' then Continue;
    Pattern := Field(Line);
    N := StrToQWord(Field(Line));
    D := StrToQWord(Field(Line));
    Sep := Field(Line);
    if Sep = '' then FS.ThousandSeparator := #0 else FS.ThousandSeparator := Sep[1];
    Sep := Field(Line);
    FS.DecimalSeparator := Sep[1];
    X := Extended(N) / Extended(D);
    WriteLn(FormatFloat(Pattern, X * (1 - 1e-15), FS), #9, FormatFloat(Pattern, X, FS), #9,
      FormatFloat(Pattern, X * (1 + 1e-15), FS));
  end;
end.
