# Every change of flat dissolves the old picture into the new one.
handler openflat()
  @visualeffect(effect5, 8)
  @setcursor("hand")
  # x 30, y 340
  @drawstring("Back to the quay", 1966420, 1, 0)
endhandler
