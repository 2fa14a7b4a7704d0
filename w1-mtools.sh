mformat -C -i w1.img -t 80 -h 2 -s 10 ::
mcopy -i w1.img big.bin ::BIG.BIN
mdir -i w1.img :: >/dev/null
mcopy -o -i w1.img ::BIG.BIN big-mtools.out
EOF''')
s=s.replace('''  sh w1-mtools.sh && sh w2-mtools.sh
fi''','''  sh w1-mtools.sh && sh w2-mtools.sh
  cmp big.bin big-mtools.out || { echo "W1: mtools did not give the file back whole" >&2; exit 1; }
fi''')
open(p,'w').write(s)
