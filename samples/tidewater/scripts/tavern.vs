# Every change of flat dissolves the old picture into the new one.
handler openflat()
  @visualeffect(effect5, 8)
  @setcursor("hand")
endhandler
